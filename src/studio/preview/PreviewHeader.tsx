// The bar over the game preview: what the agent is doing, then sound, screenshot,
// reload, expand and play or fullscreen.
import { useState, type ReactNode } from 'react';
import { useStudioText } from '../layout/texts';

export const SCREENSHOT_CAP = 4;

export interface PreviewHeaderProps {
  isGenerating: boolean;
  rebuilding: boolean;
  compacting: boolean;
  runMode: string | null | undefined;
  volume: number;
  muted: boolean;
  onVolumeChange: (volume: number) => void;
  onToggleMute: () => void;
  playable: boolean;
  screenshotsAttached: number;
  screenshotBlocked: boolean;
  capturing: boolean;
  onScreenshot: () => void;
  onReload: () => void;
  expandLabel?: string;
  onExpand?: () => void;
  canOpenPlayPage: boolean;
  onOpenPlayPage?: () => void;
  fullscreen: boolean;
  onToggleFullscreen: () => void;
  /** The game chat toggle, when the game has a player chat. */
  chat?: { open: boolean; unread: boolean; onToggle: () => void };
  buildLink?: ReactNode;
}

function label(tx: ReturnType<typeof useStudioText>, p: PreviewHeaderProps): string {
  if (!p.isGenerating && !p.rebuilding) return tx('preview.header.idle', 'Game preview');
  if (p.compacting) return tx('preview.header.compacting', 'Summarizing the chat');
  if (p.runMode === 'plan') return tx('preview.header.plan', 'Drafting your plan');
  if (p.runMode === 'talk') return tx('preview.header.talk', 'Reading your game');
  return tx('preview.header.building', 'Building your game');
}

function SoundControl({
  volume,
  muted,
  onVolumeChange,
  onToggleMute,
}: Pick<PreviewHeaderProps, 'volume' | 'muted' | 'onVolumeChange' | 'onToggleMute'>) {
  const tx = useStudioText();
  const [open, setOpen] = useState(false);
  const percent = Math.round((muted ? 0 : volume) * 100);
  return (
    <div className="relative">
      <button
        type="button"
        className="px-1"
        title={muted ? tx('preview.unmute', 'Unmute game') : tx('preview.mute', 'Mute game')}
        aria-label={muted ? tx('preview.unmute', 'Unmute game') : tx('preview.mute', 'Mute game')}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <span aria-hidden className={muted ? 'line-through opacity-60' : ''}>
          ♪
        </span>
      </button>
      {open ? (
        <div
          role="dialog"
          aria-label={tx('preview.sound', 'Sound')}
          className="absolute right-0 top-8 z-20 flex w-56 flex-col gap-2 rounded bg-neutral-800 p-3 text-white shadow"
        >
          <label className="flex items-center justify-between gap-2">
            {tx('preview.soundOn', 'Sound on')}
            <input type="checkbox" role="switch" checked={!muted} onChange={onToggleMute} />
          </label>
          <label className="flex items-center gap-2">
            {tx('preview.volume', 'Volume')}
            <input
              type="range"
              min={0}
              max={100}
              value={percent}
              onChange={(e) => onVolumeChange(Number(e.target.value) / 100)}
              className="flex-1"
            />
            <span className="w-10 text-right tabular-nums">{percent}%</span>
          </label>
        </div>
      ) : null}
    </div>
  );
}

export function PreviewHeader(p: PreviewHeaderProps) {
  const tx = useStudioText();
  const busy = p.isGenerating || p.rebuilding;
  const atCap = p.screenshotsAttached >= SCREENSHOT_CAP;
  const shotTitle = atCap
    ? `${tx('preview.limitReached', 'Limit reached — ')}${SCREENSHOT_CAP}${tx('preview.limitRest', ' screenshots per message. Remove one to capture more.')}`
    : tx('preview.capture', 'Capture screenshot');
  return (
    <div
      className="flex h-10 items-center gap-2 border-b border-neutral-800 bg-neutral-950 px-3 text-sm text-neutral-200"
      data-testid="preview-header"
    >
      <span
        aria-hidden
        className={`size-2 rounded-full ${busy ? `animate-pulse ${p.runMode === 'plan' ? 'bg-sky-400' : 'bg-violet-400'}` : 'bg-emerald-500'}`}
      />
      <span className="flex-1 truncate" data-testid="preview-label">
        {label(tx, p)}
      </span>
      <SoundControl volume={p.volume} muted={p.muted} onVolumeChange={p.onVolumeChange} onToggleMute={p.onToggleMute} />
      {p.playable ? (
        <button
          type="button"
          className="hidden px-1 md:inline"
          title={shotTitle}
          aria-label={shotTitle}
          disabled={p.capturing || p.screenshotBlocked || atCap}
          onClick={p.onScreenshot}
        >
          <span aria-hidden>◉</span>
        </button>
      ) : null}
      <button type="button" className="px-1" onClick={p.onReload}>
        {tx('preview.reload', 'Reload game')}
      </button>
      {p.chat ? (
        <button type="button" className="relative px-1" aria-pressed={p.chat.open} onClick={p.chat.onToggle}>
          {p.chat.open ? tx('preview.hideGameChat', 'Hide game chat') : tx('preview.gameChat', 'Game chat')}
          {p.chat.unread ? <span aria-hidden className="absolute right-0 top-0 size-1.5 rounded-full bg-red-500" /> : null}
        </button>
      ) : null}
      {p.buildLink}
      {p.onExpand && p.expandLabel ? (
        <button type="button" className="px-1" onClick={p.onExpand}>
          {p.expandLabel}
        </button>
      ) : null}
      {p.canOpenPlayPage && p.onOpenPlayPage ? (
        <button type="button" className="rounded bg-white px-2 text-neutral-900" onClick={p.onOpenPlayPage}>
          {tx('preview.play', 'Play game')}
        </button>
      ) : (
        <button type="button" className="px-1" onClick={p.onToggleFullscreen}>
          {p.fullscreen ? tx('preview.exitFullscreen', 'Exit Fullscreen') : tx('preview.fullscreen', 'Fullscreen')}
        </button>
      )}
    </div>
  );
}
