// The media kit (/studio/:id/media): what the agent made to promote the game, by
// section, with a large player for the chosen item and a strip of thumbnails.
import { useEffect, useMemo, useState } from 'react';
import { useOptionalSync } from '../../lib/sync/SyncProvider';
import { engineOriginOf } from '../../player/playUrl';
import { useStudioGame, useStudioGeneration } from '../StudioProvider';
import { useStudioText, type StudioText } from '../layout/texts';
import { MEDIA_SECTIONS, type MediaSection } from './gallery';
import { engineFileUrl, mediaBySection, mediaItems, openableLink, type MediaItem } from './mediaKit';

const SECTION_TEXT: Record<MediaSection, [string, string, string]> = {
  trailer: ['media.section.trailer', 'Clips', 'No clips yet. Ask for a trailer or short in chat.'],
  brand: ['media.section.brand', 'Brand', 'No brand files yet. Ask for a logo, key art, or brand notes.'],
  discord: ['media.section.discord', 'Discord', 'No Discord materials yet. Ask for a banner, icon, or welcome copy.'],
  copy: ['media.section.copy', 'Story & posts', 'No copy yet. Ask for a pitch, social posts, or story starters.'],
};

/** A text item's contents; nothing when it cannot be fetched. */
function TextItem({ url, tx }: { url: string; tx: StudioText }) {
  const [text, setText] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    let live = true;
    setText(undefined);
    void fetch(url)
      .then((r) => (r.ok ? r.text() : null))
      .catch(() => null)
      .then((t) => live && setText(t));
    return () => {
      live = false;
    };
  }, [url]);
  if (text === undefined) return <p>{tx('media.loading', 'Loading…')}</p>;
  return text === null ? null : (
    <pre className="whitespace-pre-wrap text-sm" data-testid="media-text">
      {text}
    </pre>
  );
}

function Player({ item, tx }: { item: MediaItem; tx: StudioText }) {
  if (item.kind === 'video') return <video key={item.url} src={item.url} autoPlay loop controls className="max-h-[60vh] w-full bg-black" />;
  if (item.kind === 'image') return <img src={item.url} alt={item.name} className="max-h-[60vh] object-contain" />;
  if (item.kind === 'text') return <TextItem url={item.url} tx={tx} />;
  return openableLink(item.url) ? (
    <a href={item.url} target="_blank" rel="noopener noreferrer" className="underline">
      {item.name}
    </a>
  ) : (
    <span>{item.name}</span>
  );
}

export function MediaKitView() {
  const tx = useStudioText();
  const { currentGame } = useStudioGame();
  const { isGenerating } = useStudioGeneration();
  const sync = useOptionalSync();
  const engineName = (currentGame?.engine_game_name as string | null | undefined) ?? '';
  const origin = engineOriginOf(currentGame);
  const items = useMemo(
    () => (engineName ? mediaItems(sync?.fileTree ?? [], (p) => engineFileUrl(origin, engineName, p)) : []),
    [sync?.fileTree, origin, engineName],
  );
  const by = mediaBySection(items);
  const total = MEDIA_SECTIONS.reduce((n, s) => n + by[s].length, 0);
  const [section, setSection] = useState<MediaSection>('trailer');
  const [chosen, setChosen] = useState<string | null>(null);
  const list = by[section];
  const current = list.find((i) => i.id === chosen) ?? list[0] ?? null;
  return (
    <div className="flex h-full flex-col gap-4 overflow-y-auto bg-white p-6 text-neutral-900" data-testid="media-kit">
      <header>
        <h2 className="text-xl font-semibold">
          {tx('media.title', 'Media Kit')} <span className="text-neutral-500">{total}</span>
        </h2>
        <p className="text-sm text-neutral-500">
          {tx(
            'media.intro',
            'Clips, brand, Discord materials, and story starters. Ask in the chat: here it only changes the media kit, never the game.',
          )}
        </p>
      </header>
      <div role="tablist" className="flex gap-2">
        {MEDIA_SECTIONS.map((s) => (
          <button
            key={s}
            type="button"
            role="tab"
            aria-selected={s === section}
            className={`rounded px-2 py-1 ${s === section ? 'bg-neutral-200' : ''}`}
            onClick={() => {
              setSection(s);
              setChosen(null);
            }}
          >
            {tx(SECTION_TEXT[s][0], SECTION_TEXT[s][1])}
            {by[s].length > 0 ? ` · ${by[s].length}` : ''}
          </button>
        ))}
      </div>
      {current ? (
        <>
          <div className="flex min-h-[240px] items-center justify-center">
            <Player item={current} tx={tx} />
          </div>
          <div className="flex gap-2 overflow-x-auto">
            {list.map((i) => (
              <button
                key={i.id}
                type="button"
                aria-pressed={i.id === current.id}
                className="aspect-video w-32 shrink-0 overflow-hidden rounded border bg-neutral-100 text-xs"
                onClick={() => setChosen(i.id)}
              >
                {i.kind === 'video' ? (
                  <video src={i.url} muted className="h-full w-full object-cover" />
                ) : i.kind === 'image' ? (
                  <img src={i.url} alt="" className="h-full w-full object-cover" />
                ) : (
                  i.name
                )}
              </button>
            ))}
          </div>
        </>
      ) : (
        <p className="text-sm text-neutral-500" data-testid="media-empty">
          {isGenerating
            ? tx('media.building', 'Building your media kit. Files show up here when they are ready.')
            : tx(`${SECTION_TEXT[section][0]}Empty`, SECTION_TEXT[section][2])}
        </p>
      )}
    </div>
  );
}
