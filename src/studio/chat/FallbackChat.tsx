// The chat drawn from the conversation messages when the server's timeline speaks a
// contract this page does not know: one row per message, older ones loaded at the top,
// and for each run its activity feed (the message's entries and the server's older pages).
// In the simple display mode a finished run's work is folded; a run whose work is all in
// closed folds asks only for its first and last entries, and reads its pages once opened.
import { useCallback, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import type { ChatMessage } from '../agent/types';
import type { DisplayMode } from './displayMode';
import { MessageRow } from './MessageRow';
import { RowBoundary } from './RowBoundary';
import { RunFeed } from './RunFeed';
import { RowActionsContext, type RowActions } from './rowContext';
import type { MessageVariant, TranscriptRow } from './transcriptRows';
import { VirtualList } from './VirtualList';

const VARIANTS: Record<string, MessageVariant> = {
  system: 'system',
  plan: 'plan',
  question: 'question',
  summary: 'summary',
  answer: 'answer',
};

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
      variant: m.role === 'user' ? 'user' : (VARIANTS[m.message_type] ?? 'text'),
      message: m,
      planStatus: typeof m.metadata?.plan_status === 'string' ? m.metadata.plan_status : 'pending',
      answered: m.metadata?.answered === true,
    };
  });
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
  const renderRow = useCallback(
    (row: FallbackRow, i: number) => (
      <div className="pb-3">
        <RowBoundary fallback={<p className="text-sm text-muted-foreground">{t('chat.rowError')}</p>}>
          {row.kind === 'run' ? (
            <RunFeed message={row.message} gameId={gameId} simple={simple} />
          ) : (
            <MessageRow row={row} newestRow={i === rows.length - 1} />
          )}
        </RowBoundary>
      </div>
    ),
    [rows, gameId, simple, t],
  );
  return (
    <RowActionsContext.Provider value={p.actions}>
      <VirtualList
        rows={rows}
        followKey={p.followKey}
        onReachTop={() => p.hasMore && !p.loadingOlder && p.onLoadOlder()}
        jumpLabel={t('chat.jumpToLatest')}
        header={
          p.loadingOlder ? (
            <div className="py-2 text-center text-xs text-muted-foreground" role="status">
              {t('chat.loadingEarlier')}
            </div>
          ) : null
        }
        renderRow={renderRow}
      />
    </RowActionsContext.Provider>
  );
}
