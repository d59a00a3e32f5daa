// The chat drawn from the conversation messages when the server's timeline speaks a
// contract this page does not know: one row per message, older ones loaded at the top,
// and for each run its activity feed (the message's entries and the server's older pages).
// In the simple display mode a finished run's work is folded; a run whose work is all in
// closed folds asks only for its first and last entries, and reads its pages once opened.
import { Fragment, useCallback, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { useAuth } from '../../auth/AuthProvider';
import type { ActivityEntry, ChatMessage } from '../agent/types';
import { useBookends } from './activityBookends';
import { useActivityPages, useRunActivity } from './activityPages';
import type { DisplayMode } from './displayMode';
import { feedBlocks, settleEntries, type FeedBlock, type FeedEntry } from './feed';
import { FeedRow, FeedTail, RunFold } from './FeedRows';
import { MessageRow } from './MessageRow';
import { toggleFold, useOpenFolds } from './openFolds';
import { allWorkFolded, foldDuration, foldEntries, foldKey, foldSpans, type FoldSpan } from './runFolds';
import { RowBoundary } from './RowBoundary';
import { RowActionsContext, type RowActions } from './rowContext';
import type { MessageVariant, TranscriptRow } from './transcriptRows';
import { VirtualList } from './VirtualList';

const VARIANTS: Record<string, MessageVariant> = { system: 'system', plan: 'plan', question: 'question', summary: 'summary', answer: 'answer' };
const RUNNING = new Set(['in_progress', 'pending', 'processing']);

type MessageRowData = Extract<TranscriptRow, { kind: 'message' }>;
export type FallbackRow = MessageRowData | { kind: 'run'; key: string; message: ChatMessage };

const keyOf = (m: ChatMessage, i: number) => (m.id !== undefined ? `chat:${m.id}` : `local:${i}:${m.timestamp}`);

export function fallbackRows(messages: readonly ChatMessage[]): FallbackRow[] {
  return messages.map((m, i): FallbackRow => {
    if (m.message_type === 'generation') return { kind: 'run', key: m.session_id ? `run:${m.session_id}` : keyOf(m, i), message: m };
    return {
      kind: 'message',
      key: keyOf(m, i),
      run: m.session_id ?? null,
      reverted: m.reverted === true,
      variant: m.role === 'user' ? 'user' : VARIANTS[m.message_type] ?? 'text',
      message: m,
      planStatus: typeof m.metadata?.plan_status === 'string' ? m.metadata.plan_status : 'pending',
      answered: m.metadata?.answered === true,
    };
  });
}

const NO_SPANS: FoldSpan[] = [];
const timeOf = (e: ActivityEntry | null | undefined) => (typeof e?.timestamp === 'string' ? Date.parse(e.timestamp) : NaN);

/** A run's feed from its generation message: faded once rewound, the working line while it runs. */
function RunFeed({ message, gameId, simple }: { message: ChatMessage; gameId: number | null; simple: boolean }) {
  const { t } = useTranslation('studio');
  const { api } = useAuth();
  const meta = message.metadata ?? {};
  const log = useMemo(() => (Array.isArray(meta.activity_log) ? (meta.activity_log as ActivityEntry[]) : []), [meta.activity_log]);
  const session = gameId === null ? null : message.session_id ?? null;
  const activity = useRunActivity(gameId, session, log);
  const live = RUNNING.has(String(meta.status ?? ''));
  const entries = useMemo(() => settleEntries(activity as FeedEntry[], live, t('toolCard.stopped')), [activity, live, t]);
  const blocks = useMemo(() => feedBlocks(entries, { endsInPlan: false, conversation: meta.talk === true }), [entries, meta.talk]);
  const runKey = message.session_id ?? '';
  const folding = simple && !live;
  const spans = useMemo(() => (folding ? foldSpans(blocks) : NO_SPANS), [folding, blocks]);
  const open = useOpenFolds(gameId).get(runKey);
  const folded = folding && allWorkFolded(blocks, spans, runKey, open);
  useActivityPages(api, gameId, session, log, !folded);
  const bookends = useBookends(api, gameId, session, folded);
  const runStart = timeOf(bookends?.first);
  const row = (block: FeedBlock, i: number) => <FeedRow key={block.key} block={block} live={live} isTail={i === blocks.length - 1} runKey={runKey} turnEnd={!live && i === blocks.length - 1} />;
  return (
    <div className={message.reverted ? 'pointer-events-none flex flex-col gap-2 opacity-40' : 'flex flex-col gap-2'} data-testid="fallback-run" data-entries={entries.length}>
      {folding
        ? spans.map((span) => {
          if (!span.fold) return row(blocks[span.index], span.index);
          const key = foldKey(runKey, blocks, span);
          const isOpen = open?.has(key) ?? false;
          return (
            <Fragment key={key}>
              <RunFold open={isOpen} entries={foldEntries(blocks.slice(span.start, span.end))} durationMs={foldDuration(blocks, span.start, span.end, runStart)} pictures={[]} onToggle={() => toggleFold(gameId, runKey, key)} onOpenPicture={() => undefined} />
              {isOpen && blocks.slice(span.start, span.end).map((block, i) => row(block, span.start + i))}
            </Fragment>
          );
        })
        : blocks.map(row)}
      {live && <FeedTail entries={entries} cancelling={false} />}
      {meta.status === 'failed' && (
        <div className="rounded-xl border border-border p-3 text-sm" data-testid="run-error">
          {String(meta.summary ?? t('chat.runFailed'))}
          {typeof meta.error_ref === 'string' && <span className="ml-1 text-xs text-muted">{t('chat.ref')} <code>{meta.error_ref}</code></span>}
        </div>
      )}
    </div>
  );
}

export interface FallbackChatProps {
  messages: readonly ChatMessage[];
  followKey: number;
  hasMore: boolean;
  loadingOlder: boolean;
  onLoadOlder(): void;
  actions: RowActions;
  /** The simple display mode folds the work of finished runs. */
  displayMode: DisplayMode;
}

export function FallbackChat(p: FallbackChatProps) {
  const { t } = useTranslation('studio');
  const rows = useMemo(() => fallbackRows(p.messages), [p.messages]);
  const gameId = p.actions.gameId;
  const simple = p.displayMode === 'simple';
  const renderRow = useCallback((row: FallbackRow, i: number) => (
    <div className="pb-3">
      <RowBoundary fallback={<p className="text-sm text-muted">{t('chat.rowError')}</p>}>
        {row.kind === 'run' ? <RunFeed message={row.message} gameId={gameId} simple={simple} /> : <MessageRow row={row} newestRow={i === rows.length - 1} />}
      </RowBoundary>
    </div>
  ), [rows, gameId, simple, t]);
  return (
    <RowActionsContext.Provider value={p.actions}>
      <VirtualList
        rows={rows}
        followKey={p.followKey}
        onReachTop={() => p.hasMore && !p.loadingOlder && p.onLoadOlder()}
        jumpLabel={t('chat.jumpToLatest')}
        header={p.loadingOlder ? <div className="py-2 text-center text-xs text-muted" role="status">{t('chat.loadingEarlier')}</div> : null}
        renderRow={renderRow}
      />
    </RowActionsContext.Provider>
  );
}
