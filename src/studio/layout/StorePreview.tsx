// The store place's preview of the game's store page: the site page at the store path
// in a 390 × 760 frame scaled to the column, refreshed on settings changes and on
// request; without a store path, the way to make one. The site is the page's own origin
// in a browser and the configured site inside the desktop program.
import { useEffect, useRef, useState } from 'react';
import { Sheet } from '../../components/kit/overlay/Sheet';
import { siteOrigin } from '../../lib/desktop/flag';
import { useStudioText } from './texts';

export const STORE_FRAME = { width: 390, height: 760 } as const;

/** The scale that fits the store frame into a column of `width` px (never above 1). */
export const storeFrameScale = (width: number): number => (width > 0 ? Math.min(1, width / STORE_FRAME.width) : 1);

function StoreFrame({ storePath, version }: { storePath: string; version: string }) {
  const tx = useStudioText();
  const box = useRef<HTMLDivElement | null>(null);
  const [scale, setScale] = useState(1);
  const [loaded, setLoaded] = useState(false);
  const [refresh, setRefresh] = useState(0);
  useEffect(() => setLoaded(false), [storePath, version, refresh]);
  useEffect(() => {
    const el = box.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const watch = new ResizeObserver(() => setScale(storeFrameScale(el.clientWidth)));
    watch.observe(el);
    return () => watch.disconnect();
  }, []);
  return (
    <div className="flex flex-col gap-2" data-testid="store-preview">
      <button type="button" className="self-end text-sm underline" onClick={() => setRefresh((n) => n + 1)}>
        {tx('manage.store.refresh', 'Refresh')}
      </button>
      <div ref={box} className="relative w-full overflow-hidden" style={{ height: STORE_FRAME.height * scale }}>
        {!loaded ? <div className="absolute inset-0 animate-pulse bg-neutral-200" aria-busy="true" /> : null}
        <iframe
          key={`${storePath}:${version}:${refresh}`}
          title={tx('manage.store.previewTitle', 'Store page preview')}
          src={new URL(storePath, siteOrigin()).toString()}
          sandbox="allow-scripts allow-same-origin"
          width={STORE_FRAME.width}
          height={STORE_FRAME.height}
          style={{ transform: `scale(${scale})`, transformOrigin: 'top left', border: 0 }}
          onLoad={() => setLoaded(true)}
        />
      </div>
    </div>
  );
}

export function StorePreview({
  storePath,
  version,
  wide,
  onChooseWho,
}: {
  storePath: string | null;
  version: string;
  wide: boolean;
  onChooseWho: () => void;
}) {
  const tx = useStudioText();
  const [sheet, setSheet] = useState(false);
  const body = storePath ? (
    <StoreFrame storePath={storePath} version={version} />
  ) : (
    <div className="flex flex-col gap-2 rounded border border-dashed p-4 text-sm" data-testid="store-preview-empty">
      <p className="font-medium">{tx('manage.store.none', 'No store page yet')}</p>
      <p>{tx('manage.store.noneText', 'The store page appears once anyone on Korvel can play this game.')}</p>
      <button type="button" className="self-start rounded border px-3 py-1" onClick={onChooseWho}>
        {tx('manage.store.chooseWho', 'Choose who can play')}
      </button>
    </div>
  );
  return (
    <div className="flex flex-col gap-2">
      {storePath ? (
        <a href={new URL(storePath, siteOrigin()).toString()} target="_blank" rel="noopener noreferrer" className="text-sm underline">
          {tx('manage.store.open', 'Open store page')}
        </a>
      ) : null}
      {wide ? (
        body
      ) : (
        <>
          <button type="button" className="self-start rounded border px-3 py-1" onClick={() => setSheet(true)}>
            {tx('manage.store.preview', 'Preview')}
          </button>
          <Sheet open={sheet} onOpenChange={setSheet} title={tx('manage.store.previewTitle', 'Store page preview')}>
            {body}
          </Sheet>
        </>
      )}
    </div>
  );
}
