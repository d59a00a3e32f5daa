// The rows of a run's activity feed: work blocks (a summary line that opens into its
// steps, or the live working line), the agent's messages, system lines, task lists and
// the user's steering messages inside the run.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import {
  formatDuration,
  stepClass,
  waitingLabel,
  workLine,
  workSummary,
  type FeedBlock,
  type FeedEntry,
  type HelperState,
  type LinePart,
} from './feed';
import { withoutFileNames } from './fileNames';
import { openStates } from './boundedStore';
import { SafeMarkdown } from './SafeMarkdown';
import type { Picture } from './pictures';
import { ThumbRow } from './PictureViewer';
import { StopIcon } from '../../components/kit/icons';

/** The activity entry's own mark for a stopped step (compared, never drawn). */
const STOPPED_MARK = '\u23F9';

const FILE_CLASSES = new Set(['edit', 'read']);

function useTicker(active: boolean) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!active) return;
    const id = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(id);
  }, [active]);
  return now;
}

const ms = (iso?: string) => (iso ? Date.parse(iso) : NaN);

function spanOf(entries: readonly FeedEntry[], anchor: string | null): number | null {
  const first = ms(anchor ?? entries[0]?.timestamp);
  const last = ms(entries.at(-1)?.timestamp);
  return Number.isFinite(first) && Number.isFinite(last) ? last - first : null;
}

function Parts({ parts }: { parts: LinePart[] }) {
  return (
    <>
      {parts.map((p, i) => (
        <span key={i} className={p.tone === 'success' ? 'text-success' : p.tone === 'danger' ? 'text-failed' : undefined}>
          {p.text}
        </span>
      ))}
    </>
  );
}

export function stepText(e: FeedEntry, t: (k: string) => string): string {
  if (stepClass(e) === 'compact') return t('chat.work.compacted');
  if (e.type === 'thinking') return t('chat.work.thought');
  const message = String(e.message ?? '');
  if (FILE_CLASSES.has(stepClass(e))) return withoutFileNames(message, e.file_diff?.file_path) || e.tool_name || t('chat.work.working');
  return message || e.tool_name || t('chat.work.working');
}

function StepLine({ entry }: { entry: FeedEntry }) {
  const { t } = useTranslation('studio');
  const failed = entry.is_error === true || entry.status === 'error';
  const running = entry.status === 'in_progress';
  const diff = entry.file_diff;
  return (
    <li className={`flex items-baseline gap-2 text-sm ${failed ? 'text-failed' : 'text-muted-foreground'}`} data-testid="feed-step">
      <span aria-hidden>{running ? '◌' : failed ? entry.icon === STOPPED_MARK ? <StopIcon className="inline-block" /> : '!' : '·'}</span>
      <span className="min-w-0 flex-1">
        {stepText(entry, t)}
        {diff?.file_path && <span className="ml-1 font-mono text-xs">{diff.file_path.split('/').at(-1)}</span>}
        {diff && !diff.binary && (diff.additions ?? 0) > 0 && <span className="ml-1 text-success">+{diff.additions}</span>}
        {diff && !diff.binary && (diff.deletions ?? 0) > 0 && <span className="ml-1 text-failed">−{diff.deletions}</span>}
      </span>
    </li>
  );
}

interface PhaseGroupProps {
  block: Extract<FeedBlock, { kind: 'phase_group' }>;
  live: boolean;
  runKey: string;
  finishedTurn: boolean;
  thumbs: readonly Picture[];
  onOpenPicture(picture: Picture): void;
}

function PhaseGroup({ block, live, runKey, finishedTurn, thumbs, onOpenPicture }: PhaseGroupProps) {
  const { t } = useTranslation('studio');
  const foldKey = `group:${runKey}:${block.key}`;
  const [open, setOpen] = useState(() => openStates.get(foldKey) ?? false);
  const now = useTicker(live);
  const toggle = () => {
    openStates.set(foldKey, !open);
    setOpen(!open);
  };
  const summary = workSummary(block.entries);
  let line: LinePart[];
  if (live) {
    const newest = block.entries.at(-1);
    const thinking = newest?.type === 'thinking' && newest.status === 'in_progress';
    const runningCall = [...block.entries].reverse().find((e) => e.type !== 'thinking' && e.status === 'in_progress');
    const label = thinking ? t('chat.thinking') : runningCall ? stepText(runningCall, t) : waitingLabel(t, block.entries, [], false);
    const started = ms(block.entries[0]?.timestamp);
    line = [{ text: label }, ...(Number.isFinite(started) ? [{ text: ` · ${formatDuration(Math.max(0, now - started))}` }] : [])];
  } else {
    line = workLine(summary, t, { live: false, durationMs: spanOf(block.entries, block.anchorTs), finishedTurn });
  }
  return (
    <div data-testid="feed-group" data-live={live}>
      <button
        type="button"
        onClick={toggle}
        aria-expanded={open}
        className="flex w-full items-center gap-2 text-left text-sm text-muted-foreground hover:text-fg"
      >
        {live && (
          <span className="inline-block h-3 w-3 animate-spin rounded-full border-2 border-current border-t-transparent" aria-hidden />
        )}
        <span className="min-w-0 flex-1 truncate" data-testid="work-line">
          <Parts parts={line} />
        </span>
        <span aria-hidden>{open ? '▾' : '▸'}</span>
      </button>
      <ThumbRow pictures={thumbs} onOpen={onOpenPicture} />
      {open && (
        <ul className="mt-1 space-y-0.5 border-l border-border pl-3">
          {block.entries.map((e, i) => (
            <StepLine key={e.entry_id ?? i} entry={e} />
          ))}
        </ul>
      )}
    </div>
  );
}

function EntryBlock({ entry, live }: { entry: FeedEntry; live: boolean }) {
  const { t } = useTranslation('studio');
  const text = String(entry.content ?? entry.message ?? '');
  switch (entry.type) {
    case 'text':
      return <SafeMarkdown text={text} live={live} />;
    case 'system':
      return (
        <div className={`flex gap-2 text-sm ${entry.is_error ? 'text-failed' : 'text-muted-foreground'}`}>
          <span aria-hidden>{entry.is_error ? '!' : '✓'}</span>
          <span>{text}</span>
        </div>
      );
    case 'todo':
      return (
        <div className="rounded-lg border border-border p-2 text-sm">
          <div className="mb-1 font-medium">{t('chat.todo')}</div>
          <ul>
            {(entry.todos ?? []).map((todo, i) => (
              <li key={i} className={todo.status === 'completed' ? 'text-muted-foreground line-through' : ''}>
                {todo.content}
              </li>
            ))}
          </ul>
        </div>
      );
    default:
      return (
        <div
          className="ml-auto w-fit max-w-[85%] rounded-2xl bg-pill px-3 py-2 text-sm"
          data-testid="player-message"
          data-status={entry.steer_status ?? ''}
        >
          <div className="whitespace-pre-wrap">{text}</div>
          {entry.steer_status && live && (
            <div className="mt-0.5 text-xs text-muted-foreground">
              {t(
                `steer.status.${entry.steer_status === 'sending' ? 'sending' : entry.steer_status === 'delivered' ? 'delivered' : 'pending'}`,
              )}
            </div>
          )}
        </div>
      );
  }
}

/** A feed row; the live run's last work block shows the working line instead of its summary. */
export interface FeedRowProps {
  block: FeedBlock;
  live: boolean;
  isTail: boolean;
  runKey: string;
  turnEnd: boolean;
  /** The block's own pictures, picked when the rows were built. */
  thumbs?: readonly Picture[];
  onOpenPicture?(picture: Picture): void;
}

export function FeedRow({ block, live, isTail, runKey, turnEnd, thumbs = [], onOpenPicture = () => undefined }: FeedRowProps) {
  if (block.kind === 'phase_group')
    return (
      <PhaseGroup
        block={block}
        live={live && isTail}
        runKey={runKey}
        finishedTurn={turnEnd}
        thumbs={thumbs}
        onOpenPicture={onOpenPicture}
      />
    );
  return <EntryBlock entry={block.entry} live={live} />;
}

/** A folded stretch of a finished run: its work in one line, opening into its rows. */
export function RunFold({
  open,
  entries,
  durationMs,
  pictures,
  onToggle,
  onOpenPicture,
}: {
  open: boolean;
  entries: FeedEntry[];
  durationMs: number | null;
  pictures: readonly Picture[];
  onToggle(): void;
  onOpenPicture(p: Picture): void;
}) {
  const { t } = useTranslation('studio');
  const line = workLine(workSummary(entries), t, { live: false, durationMs, finishedTurn: false });
  return (
    <div data-testid="run-fold" data-open={open}>
      <button
        type="button"
        onClick={onToggle}
        aria-expanded={open}
        className="flex w-full items-center gap-2 text-left text-sm text-muted-foreground hover:text-fg"
      >
        <span className="min-w-0 flex-1 truncate" data-testid="fold-line">
          <Parts parts={line} />
        </span>
        <span aria-hidden>{open ? '▾' : '▸'}</span>
      </button>
      <ThumbRow pictures={pictures} onOpen={onOpenPicture} />
    </div>
  );
}

function clockOf(iso: string | undefined, locale: string): string | null {
  const at = iso ? Date.parse(iso) : NaN;
  return Number.isFinite(at) ? new Date(at).toLocaleTimeString(locale, { hour: 'numeric', minute: '2-digit' }) : null;
}

/** The live run's working line, then the helpers still at work: what each is doing and since when. */
export function FeedTail({
  entries,
  cancelling,
  helpers = [],
}: {
  entries: FeedEntry[];
  cancelling: boolean;
  helpers?: readonly HelperState[];
}) {
  const { t, i18n } = useTranslation('studio');
  return (
    <div className="flex flex-col gap-1" data-testid="feed-tail">
      <div className="flex items-center gap-2 text-sm text-muted-foreground" role="status">
        <span className="inline-block h-3 w-3 animate-spin rounded-full border-2 border-current border-t-transparent" aria-hidden />
        {waitingLabel(t, entries, helpers, cancelling)}
      </div>
      {helpers.length > 0 && (
        <ul className="ml-5 space-y-0.5 text-xs text-muted-foreground" data-testid="feed-helpers">
          {helpers.map((h) => (
            <li key={h.key ?? h.description} className="flex gap-2" data-testid="feed-helper">
              <span className="font-medium text-fg">{h.description ?? t('chat.helper')}</span>
              {clockOf(h.started_at, i18n.language) && <span>{clockOf(h.started_at, i18n.language)}</span>}
              {h.current_action && <span className="min-w-0 truncate">{h.current_action}</span>}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
