// The chat drawn from the conversation messages when the server's timeline speaks a
// contract this page does not know: one row per message, older ones loaded at the top,
// and for each run its activity feed (the message's entries and the server's older pages).
import { useCallback, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { useAuth } from '../../auth/AuthProvider';
import type { ActivityEntry, ChatMessage } from '../agent/types';
import { useRunActivity } from './activityPages';
import { feedBlocks, settleEntries, type FeedEntry } from './feed';
import { FeedRow, FeedTail } from './FeedRows';
import { MessageRow } from './MessageRow';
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

/** A run's feed from its generation message: faded once rewound, the working line while it runs. */
function RunFeed({ message, gameId }: { message: ChatMessage; gameId: number | null }) {
  const { t } = useTranslation('studio');
  const { api } = useAuth();
  const meta = message.metadata ?? {};
  const log = useMemo(() => (Array.isArray(meta.activity_log) ? (meta.activity_log as ActivityEntry[]) : []), [meta.activity_log]);
  const activity = useRunActivity(api, gameId, gameId === null ? null : message.session_id ?? null, log);
  const live = RUNNING.has(String(meta.status ?? ''));
  const entries = useMemo(() => settleEntries(activity as FeedEntry[], live, t('toolCard.stopped')), [activity, live, t]);
  const blocks = useMemo(() => feedBlocks(entries, { endsInPlan: false, conversation: meta.talk === true }), [entries, meta.talk]);
  const runKey = message.session_id ?? '';
  return (
    <div className={message.reverted ? 'pointer-events-none flex flex-col gap-2 opacity-40' : 'flex flex-col gap-2'} data-testid="fallback-run" data-entries={entries.length}>
      {blocks.map((block, i) => <FeedRow key={block.key} block={block} live={live} isTail={i === blocks.length - 1} runKey={runKey} turnEnd={!live && i === blocks.length - 1} />)}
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
}

export function FallbackChat(p: FallbackChatProps) {
  const { t } = useTranslation('studio');
  const rows = useMemo(() => fallbackRows(p.messages), [p.messages]);
  const gameId = p.actions.gameId;
  const renderRow = useCallback((row: FallbackRow, i: number) => (
    <div className="pb-3">
      <RowBoundary fallback={<p className="text-sm text-muted">{t('chat.rowError')}</p>}>
        {row.kind === 'run' ? <RunFeed message={row.message} gameId={gameId} /> : <MessageRow row={row} newestRow={i === rows.length - 1} />}
      </RowBoundary>
    </div>
  ), [rows, gameId, t]);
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
