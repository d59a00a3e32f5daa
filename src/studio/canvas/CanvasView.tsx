// Canvas (/studio/:id/canvas): the game's 2D art to pick for a change in the chat, the
// agent's proposals with a before-and-after comparison to approve or discard, and the
// offer to apply an approved change to related art.
import { useState } from 'react';
import { useStudioText, type StudioText } from '../layout/texts';
import {
  artClass,
  canvasErrorKey,
  displayTitle,
  editable,
  groupArt,
  lockedReason,
  togglePicked,
  type ArtItem,
  type Proposal,
} from './canvasRules';
import { canvasErrorText, lockedText } from './canvasTexts';
import { canvasSelection, useCanvasSelection } from './selection';
import { useCanvas } from './useCanvas';

const GROUP_LABEL: Record<string, [string, string]> = {
  sprites: ['canvas.group.sprites', 'Characters & Sprites'],
  textures: ['canvas.group.textures', 'Textures & Surfaces'],
  backgrounds: ['canvas.group.backgrounds', 'Backgrounds'],
  interface: ['canvas.group.interface', 'Interface'],
  models: ['canvas.group.models', '3D Models'],
  audio: ['canvas.group.audio', 'Audio'],
  other: ['canvas.group.other', 'Other'],
};

function Tile({
  item,
  selected,
  review,
  onToggle,
  tx,
}: {
  item: ArtItem;
  selected: boolean;
  review: boolean;
  onToggle?: () => void;
  tx: StudioText;
}) {
  const cls = artClass(item);
  const reason = lockedReason(item);
  const picture = cls === 'audio' || cls === 'model' ? null : (item.thumbnail_url ?? item.url);
  return (
    <button
      type="button"
      className={`flex flex-col gap-1 rounded border p-1 text-left text-xs ${selected ? 'border-blue-500 ring-2 ring-blue-400' : 'border-neutral-200'} ${reason ? 'opacity-50' : ''}`}
      disabled={!onToggle || !!reason}
      aria-pressed={onToggle && !reason ? selected : undefined}
      title={reason ? lockedText(tx, reason) : undefined}
      onClick={onToggle}
      data-testid="canvas-tile"
      data-path={item.path}
    >
      <span className="flex aspect-square items-center justify-center overflow-hidden bg-neutral-100">
        {picture ? (
          <img src={picture} alt="" className="h-full w-full object-contain" />
        ) : (
          <span aria-hidden>{cls === 'audio' ? '♪' : '▣'}</span>
        )}
      </span>
      <span className="truncate">{displayTitle(item.path)}</span>
      {review ? <span className="self-start rounded bg-amber-100 px-1">{tx('canvas.review', 'Review')}</span> : null}
    </button>
  );
}

function Compare({ before, after, pixel, tx }: { before: string | null; after: string; pixel: boolean; tx: StudioText }) {
  const [split, setSplit] = useState(50);
  const [beforeFailed, setBeforeFailed] = useState(!before);
  const [afterFailed, setAfterFailed] = useState(false);
  const style = pixel ? { imageRendering: 'pixelated' as const } : undefined;
  if (afterFailed) {
    return (
      <div className="flex flex-col gap-1">
        {before ? <img src={before} alt={tx('canvas.before', 'Before')} style={style} className="max-h-64 object-contain" /> : null}
        <p className="text-sm text-red-700">
          {tx('canvas.afterFailed', "We couldn't load the updated image, so there is nothing to compare yet. Try the change again.")}
        </p>
        <img src={after} alt="" hidden onError={() => setAfterFailed(true)} />
      </div>
    );
  }
  if (beforeFailed) {
    return (
      <figure className="flex flex-col gap-1" data-testid="canvas-after-only">
        <img
          src={after}
          alt={tx('canvas.updated', 'Updated')}
          style={style}
          className="max-h-64 object-contain"
          onError={() => setAfterFailed(true)}
          data-testid="canvas-after"
        />
        <figcaption className="text-xs">{tx('canvas.updated', 'Updated')}</figcaption>
      </figure>
    );
  }
  return (
    <div className="flex flex-col gap-1">
      <div className="relative h-64 bg-[conic-gradient(#eee_25%,#fff_0_50%,#eee_0_75%,#fff_0)] bg-[length:16px_16px]">
        <img
          src={before!}
          alt=""
          style={{ ...style, clipPath: `inset(0 ${100 - split}% 0 0)` }}
          className="absolute inset-0 h-full w-full object-contain"
          onError={() => setBeforeFailed(true)}
        />
        <img
          src={after}
          alt=""
          style={{ ...style, clipPath: `inset(0 0 0 ${split}%)` }}
          className="absolute inset-0 h-full w-full object-contain"
          onError={() => setAfterFailed(true)}
          data-testid="canvas-after"
        />
        <span className="absolute left-1 top-1 rounded bg-white/80 px-1 text-xs">{tx('canvas.before', 'Before')}</span>
        <span className="absolute right-1 top-1 rounded bg-white/80 px-1 text-xs">{tx('canvas.after', 'After')}</span>
      </div>
      <input
        type="range"
        min={0}
        max={100}
        value={split}
        aria-label={tx('canvas.compare', 'Compare before and after')}
        aria-valuetext={tx('canvas.compareValue', '{{percent}}% of the updated image shown', { percent: 100 - split })}
        onChange={(e) => setSplit(Number(e.target.value))}
      />
    </div>
  );
}

function ProposalCard({
  proposal,
  item,
  canvas,
  tx,
}: {
  proposal: Proposal;
  item: ArtItem | undefined;
  canvas: ReturnType<typeof useCanvas>;
  tx: StudioText;
}) {
  const [afterBroken, setAfterBroken] = useState(false);
  const busy = canvas.busy === proposal.path;
  const follows = proposal.cascade_of ? displayTitle(proposal.cascade_of) : null;
  return (
    <article className="flex flex-col gap-2 rounded border border-neutral-200 p-3" data-testid="canvas-proposal" data-path={proposal.path}>
      <h4 className="font-medium">{displayTitle(proposal.path)}</h4>
      {proposal.change ? <p className="line-clamp-3 text-sm">{proposal.change}</p> : null}
      {follows ? (
        <p className="text-xs text-neutral-500">{tx('canvas.matches', 'Matches your change to {{name}}', { name: follows })}</p>
      ) : null}
      <span className="self-start rounded bg-neutral-100 px-1 text-xs">
        {proposal.mode === 'regenerate' ? tx('canvas.redrawn', 'Redrawn') : tx('canvas.edited', 'Edited')}
      </span>
      <Compare before={item?.url || proposal.source_url || null} after={proposal.url} pixel={canvas.pixelArt} tx={tx} />
      <img src={proposal.url} alt="" hidden onError={() => setAfterBroken(true)} />
      <p className="text-xs text-neutral-500">
        {canvas.isGenerating
          ? tx('canvas.waitForRun', 'You can approve once the current request finishes.')
          : tx('canvas.previewNote', 'This is a preview. Your game still shows the old image until you approve it.')}
      </p>
      <div className="flex gap-2">
        <button
          type="button"
          className="rounded bg-neutral-900 px-3 py-1 text-white disabled:opacity-50"
          disabled={busy || canvas.isGenerating || afterBroken}
          onClick={() => void canvas.approve(proposal)}
        >
          {busy ? tx('canvas.saving', 'Saving…') : tx('canvas.approve', 'Approve change')}
        </button>
        <button
          type="button"
          className="rounded border px-3 py-1 disabled:opacity-50"
          disabled={canvas.busy !== null}
          onClick={() => void canvas.discard(proposal)}
        >
          {tx('canvas.discard', 'Discard')}
        </button>
      </div>
    </article>
  );
}

function RelatedOfferPanel({ canvas, byPath, tx }: { canvas: ReturnType<typeof useCanvas>; byPath: Map<string, ArtItem>; tx: StudioText }) {
  const offer = canvas.offer!;
  const name = offer.subject || displayTitle(offer.path);
  return (
    <section className="flex flex-col gap-2 rounded border border-blue-200 bg-blue-50 p-3" data-testid="canvas-related">
      <h3 className="font-semibold">{tx('canvas.related.title', '{{name}} shows up in other art too', { name })}</h3>
      <p className="text-sm">
        {canvas.applying
          ? tx('canvas.related.applying', 'Drawing them with the look you just approved. This takes a moment.')
          : tx(
              'canvas.related.text',
              'Apply the same change to the ones you pick. Each one keeps its own pose and comes back here for your OK.',
            )}
      </p>
      <div className="grid grid-cols-4 gap-2">
        {offer.related.map((path) => (
          <Tile
            key={path}
            item={byPath.get(path)!}
            selected={offer.picked.includes(path)}
            review={false}
            tx={tx}
            onToggle={() => canvas.setOffer(togglePicked(offer, path))}
          />
        ))}
      </div>
      <div className="flex gap-2">
        <button
          type="button"
          className="rounded bg-neutral-900 px-3 py-1 text-white disabled:opacity-50"
          disabled={canvas.applying || canvas.isGenerating || offer.picked.length === 0}
          onClick={() => void canvas.applyRelated()}
        >
          {tx('canvas.related.apply', 'Apply to selected · {{n}}', { n: offer.picked.length })}
        </button>
        <button type="button" className="rounded border px-3 py-1" onClick={() => canvas.setOffer(null)}>
          {tx('canvas.related.notNow', 'Not now')}
        </button>
      </div>
    </section>
  );
}

export function CanvasView() {
  const tx = useStudioText();
  const canvas = useCanvas(tx);
  const selected = useCanvasSelection(canvas.gameId);
  const byPath = new Map(canvas.items.map((i) => [i.path, i]));
  const reviewing = new Set(canvas.waiting.map((p) => p.path));
  const toggle = (path: string) => canvas.gameId !== null && canvasSelection.toggle(canvas.gameId, path);
  return (
    <div className="flex h-full flex-col gap-4 overflow-y-auto bg-white p-6 text-neutral-900" data-testid="canvas-view">
      <header className="flex items-start gap-3">
        <div className="flex-1">
          <h2 className="text-xl font-semibold">{tx('canvas.title', 'Canvas')}</h2>
          <p className="text-sm text-neutral-500">
            {canvas.loading
              ? tx('canvas.reading', 'Reading your artwork…')
              : tx(
                  'canvas.intro',
                  'Pick art here and say what to change in the chat. New images wait here for your OK before they go into the game.',
                )}
          </p>
        </div>
        <button type="button" className="rounded border px-3 py-1" onClick={canvas.refresh}>
          {tx('canvas.refresh', 'Refresh')}
        </button>
      </header>
      {selected.length > 0 ? (
        <div className="flex flex-wrap items-center gap-2" data-testid="canvas-selection">
          <span>{tx('canvas.selected', '{{count}} selected', { count: selected.length })}</span>
          {selected.map((path) => (
            <button key={path} type="button" className="rounded-full bg-neutral-100 px-2 text-sm" onClick={() => toggle(path)}>
              {displayTitle(path)}
            </button>
          ))}
          <button type="button" className="underline" onClick={canvasSelection.clear}>
            {tx('canvas.clear', 'Clear')}
          </button>
        </div>
      ) : null}
      {canvas.failures.length > 0 ? (
        <section className="rounded border border-red-200 bg-red-50 p-3 text-sm">
          <p>{tx('canvas.failures', "Some of the art you asked for couldn't be made:")}</p>
          <ul>
            {canvas.failures.map((f) => (
              <li key={f.path}>
                {displayTitle(f.path)} — {canvasErrorText(tx, canvasErrorKey(f.code, true))}
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      {canvas.offer ? <RelatedOfferPanel canvas={canvas} byPath={byPath} tx={tx} /> : null}
      {canvas.waiting.length > 0 ? (
        <section className="flex flex-col gap-2">
          <h3 className="font-semibold">{tx('canvas.waiting', 'Waiting for your OK · {{n}}', { n: canvas.waiting.length })}</h3>
          <div className="grid gap-3 md:grid-cols-2">
            {canvas.waiting.map((p) => (
              <ProposalCard key={p.path} proposal={p} item={byPath.get(p.path)} canvas={canvas} tx={tx} />
            ))}
          </div>
        </section>
      ) : canvas.isGenerating ? (
        <p className="text-sm">{tx('canvas.working', 'The agent is working on your art. New images show up here for review.')}</p>
      ) : null}
      {canvas.failed ? (
        <p>{tx('canvas.readFailed', "We couldn't read your artwork. Try refreshing.")}</p>
      ) : !canvas.loading && canvas.items.length === 0 ? (
        <p>{tx('canvas.empty', 'This game has no artwork yet.')}</p>
      ) : (
        groupArt(canvas.items).map(({ group, items }) => (
          <section key={group} className="flex flex-col gap-2" data-testid={`canvas-group-${group}`}>
            <h3 className="font-semibold">{tx(GROUP_LABEL[group][0], GROUP_LABEL[group][1])}</h3>
            <div className="grid grid-cols-3 gap-2 md:grid-cols-5">
              {items.map((item) => (
                <Tile
                  key={item.path}
                  item={item}
                  selected={selected.includes(item.path)}
                  review={reviewing.has(item.path)}
                  tx={tx}
                  onToggle={editable(item) ? () => toggle(item.path) : undefined}
                />
              ))}
            </div>
          </section>
        ))
      )}
    </div>
  );
}
