// The scrolling part of the chat: the timeline's rows grouped by run and drawn in a
// windowed list, with its loading, failed and empty states.
import { useCallback, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { timelineRows } from '../timeline/rows';
import type { UseTimelineResult } from '../timeline/useTimeline';
import type { DisplayMode } from './displayMode';
import { FeedRow, FeedTail, RunFold } from './FeedRows';
import { buildPictureHosts, type Picture } from './pictures';
import { PictureViewer } from './PictureViewer';
import { MessageRow } from './MessageRow';
import { toggleFold, useOpenFolds } from './openFolds';
import { ResultRow } from './ResultRow';
import { RowBoundary } from './RowBoundary';
import { RowActionsContext, type RowActions } from './rowContext';
import { RunRowCache, transcriptRows, type TranscriptRow } from './transcriptRows';
import { VirtualList } from './VirtualList';

export interface TranscriptProps {
  timeline: UseTimelineResult;
  followKey: number;
  cancelling: boolean;
  hideEmptyState: boolean;
  /** A send is pending: the footer says the run is getting started. */
  sendPending: boolean;
  remixSetup: boolean;
  firstRun: string | null;
  actions: Omit<RowActions, 'newestAnswerKey' | 'newestResultKey' | 'firstRun'>;
  /** The simple display mode folds the work of finished runs. */
  displayMode: DisplayMode;
}

/** The newest agent answer and the newest build result: their bars stay shown while idle. */
export function newestKeys(rows: readonly TranscriptRow[]): { answer: string | null; result: string | null } {
  let answer: string | null = null;
  let result: string | null = null;
  for (let i = rows.length - 1; i >= 0 && (answer === null || result === null); i--) {
    const r = rows[i];
    const isResult = (r.kind === 'run_end' && r.variant === 'build') || (r.kind === 'message' && r.variant === 'summary');
    if (result === null && isResult) result = r.key;
    if (
      answer === null &&
      (isResult || r.kind === 'run_end' || (r.kind === 'message' && ['text', 'answer', 'plan', 'summary'].includes(r.variant)))
    )
      answer = r.key;
  }
  return { answer, result };
}

function SendingRow({ content }: { content: string }) {
  return (
    <div className="flex flex-col items-end" data-testid="sending-row">
      <div className="max-w-[85%] whitespace-pre-wrap rounded-2xl bg-pill px-3 py-2 text-sm opacity-70">{content}</div>
    </div>
  );
}

type OpenPicture = (pictures: readonly Picture[], picture: Picture) => void;

interface RowBodyProps {
  row: TranscriptRow;
  newest: boolean;
  onOpenPicture: OpenPicture;
  onToggleFold(run: string, key: string): void;
}

function RowBody({ row, newest, onOpenPicture, onToggleFold }: RowBodyProps) {
  const { t } = useTranslation('studio');
  switch (row.kind) {
    case 'message':
      return <MessageRow row={row} newestRow={newest} />;
    case 'sending':
      return <SendingRow content={row.placeholder.content} />;
    case 'feed':
      return (
        <FeedRow
          block={row.block}
          live={row.live}
          isTail={row.isTail}
          runKey={row.run ?? ''}
          turnEnd={row.turnEnd}
          thumbs={row.thumbs}
          onOpenPicture={(p) => onOpenPicture(row.pictures, p)}
        />
      );
    case 'run_fold':
      return (
        <RunFold
          open={row.open}
          entries={row.entries}
          durationMs={row.durationMs}
          pictures={row.pictures}
          onToggle={() => onToggleFold(row.run ?? '', row.key)}
          onOpenPicture={(p) => onOpenPicture(row.pictures, p)}
        />
      );
    case 'feed_tail':
      return <FeedTail entries={row.entries} cancelling={false} />;
    case 'feed_empty':
      return row.live ? <FeedTail entries={[]} cancelling={false} /> : null;
    case 'run_end':
      return (
        <ResultRow
          sessionId={row.run}
          summary={row.variant === 'build' ? row.summary : null}
          standalone={row.variant === 'build' && row.summary !== null}
          copyText={row.copyText}
          stoppedUnchanged={row.stoppedUnchanged}
          rowKey={row.key}
          firstRun={row.variant === 'build' ? row.firstRun : undefined}
        />
      );
    case 'run_error':
      return (
        <div className="rounded-xl border border-border p-3 text-sm" data-testid="run-error">
          {t('chat.runFailed')}{' '}
          <span className="text-xs text-muted-foreground">
            {t('chat.ref')} <code>{row.ref}</code>
          </span>
        </div>
      );
    case 'legacy':
      return <div className="text-sm text-muted-foreground">{String(row.message.content ?? '')}</div>;
  }
}

const GAP_BELOW: Partial<Record<TranscriptRow['kind'], string>> = { feed: 'pb-2', feed_tail: 'pb-3', run_end: 'pb-4' };

export function Transcript(props: TranscriptProps) {
  const { t } = useTranslation('studio');
  const { snapshot, failed, poke, loadOlder } = props.timeline;
  const cache = useMemo(() => new RunRowCache(), []);
  const pictures = useMemo(() => ({ hosts: buildPictureHosts(), screenshotTitle: (n: number) => t('chatImages.screenshotN', { n }) }), [t]);
  const gameId = props.actions.gameId;
  const openFolds = useOpenFolds(gameId);
  const onToggleFold = useCallback((run: string, key: string) => toggleFold(gameId, run, key), [gameId]);
  const simple = props.displayMode === 'simple';
  const folds = useMemo(() => (simple ? { open: openFolds } : undefined), [simple, openFolds]);
  const rows = useMemo(
    () =>
      transcriptRows(timelineRows(snapshot), {
        snapshot,
        cancelling: props.cancelling,
        stoppedText: t('toolCard.stopped'),
        firstRun: props.firstRun,
        cache,
        pictures,
        folds,
      }),
    [snapshot, props.cancelling, props.firstRun, t, cache, pictures, folds],
  );
  const [viewer, setViewer] = useState<{ pictures: readonly Picture[]; index: number } | null>(null);
  const openPicture = useCallback<OpenPicture>((list, p) => setViewer({ pictures: list, index: Math.max(0, list.indexOf(p)) }), []);
  const newest = useMemo(() => newestKeys(rows), [rows]);
  const actions = useMemo<RowActions>(
    () => ({ ...props.actions, newestAnswerKey: newest.answer, newestResultKey: newest.result, firstRun: props.firstRun }),
    [props.actions, newest, props.firstRun],
  );
  // Stable between data changes, so scrolling does not draw the mounted rows again.
  const renderRow = useCallback(
    (row: TranscriptRow, i: number) => {
      const prev = rows[i - 1];
      const divider = row.reverted && !(prev?.reverted ?? false);
      return (
        <div className={GAP_BELOW[row.kind] ?? 'pb-3'}>
          {divider && (
            <div className="my-2 flex items-center gap-2 text-xs text-muted-foreground">
              <span className="h-px flex-1 bg-border" />
              {t('chat.revertedChanges')}
              <span className="h-px flex-1 bg-border" />
            </div>
          )}
          <div className={row.reverted ? 'pointer-events-none opacity-40' : undefined} aria-disabled={row.reverted || undefined}>
            <RowBoundary fallback={<p className="text-sm text-muted-foreground">{t('chat.rowError')}</p>}>
              <RowBody row={row} newest={i === rows.length - 1} onOpenPicture={openPicture} onToggleFold={onToggleFold} />
            </RowBoundary>
          </div>
        </div>
      );
    },
    [rows, t, openPicture, onToggleFold],
  );
  const [loadingOlder, setLoadingOlder] = useState(false);
  const olderBusy = useRef(false);

  const onReachTop = useCallback(async () => {
    if (olderBusy.current || !snapshot.hasOlder) return;
    olderBusy.current = true;
    setLoadingOlder(true);
    const first = () => props.timeline.store.getSnapshot().items[0]?.id;
    const before = first();
    try {
      const ok = await loadOlder();
      // An older page that added no new first row: ask for ten more user turns once.
      if (ok && first() === before) await loadOlder({ units: 10 });
    } finally {
      olderBusy.current = false;
      setLoadingOlder(false);
    }
  }, [snapshot.hasOlder, loadOlder, props.timeline.store]);

  if (!snapshot.loaded && failed) {
    return (
      <div
        className="flex flex-1 flex-col items-center justify-center gap-2 p-6 text-center text-sm"
        role="alert"
        data-testid="chat-failed"
      >
        <p>{t('chat.loadFailed')}</p>
        <button type="button" onClick={poke} className="rounded-md border border-border px-3 py-1">
          {t('chat.retry')}
        </button>
      </div>
    );
  }
  if (!snapshot.loaded) {
    return (
      <div className="flex flex-1 flex-col gap-3 p-4" aria-busy="true" data-testid="chat-skeleton">
        {[60, 80, 45].map((w) => (
          <div key={w} className="h-10 animate-pulse rounded-xl bg-pill" style={{ width: `${w}%` }} />
        ))}
      </div>
    );
  }
  if (!rows.length) {
    if (props.hideEmptyState) return <div className="flex-1" />;
    return (
      <div className="flex flex-1 flex-col items-center justify-center gap-2 p-6 text-center" data-testid="chat-empty">
        <h2 className="text-lg font-semibold">{t('chat.empty.title')}</h2>
        <p className="max-w-sm text-sm text-muted-foreground">{t('chat.empty.body')}</p>
      </div>
    );
  }
  const last = rows[rows.length - 1];
  const waiting = props.sendPending && (last.kind === 'sending' || (last.kind === 'message' && last.variant === 'user'));
  return (
    <RowActionsContext.Provider value={actions}>
      <VirtualList
        rows={rows}
        followKey={props.followKey}
        onReachTop={() => void onReachTop()}
        jumpLabel={t('chat.jumpToLatest')}
        header={
          loadingOlder ? (
            <div className="py-2 text-center text-xs text-muted-foreground" role="status">
              {t('chat.loadingEarlier')}
            </div>
          ) : (
            <div className="h-2" />
          )
        }
        footer={
          waiting ? (
            <div className="py-2 text-sm text-muted-foreground" role="status">
              {props.remixSetup ? t('chat.settingUpRemix') : t('chat.gettingStarted')}
            </div>
          ) : (
            <div className="h-3" />
          )
        }
        renderRow={renderRow}
      />
      <PictureViewer
        pictures={viewer?.pictures ?? []}
        index={viewer?.index ?? null}
        onIndex={(index) => setViewer((v) => (v ? { ...v, index } : v))}
        onClose={() => setViewer(null)}
      />
    </RowActionsContext.Provider>
  );
}
