// The chat drawn from the conversation messages when the server's timeline speaks a
// contract this page does not know: one row per message, older ones loaded at the top.
import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import type { ChatMessage } from '../agent/types';
import { MessageRow } from './MessageRow';
import { RowBoundary } from './RowBoundary';
import { RowActionsContext, type RowActions } from './rowContext';
import type { MessageVariant, TranscriptRow } from './transcriptRows';
import { VirtualList } from './VirtualList';

const VARIANTS: Record<string, MessageVariant> = { system: 'system', plan: 'plan', question: 'question', summary: 'summary', answer: 'answer' };

export function fallbackRows(messages: readonly ChatMessage[]): Extract<TranscriptRow, { kind: 'message' }>[] {
  return messages
    .filter((m) => m.message_type !== 'generation')
    .map((m, i) => ({
      kind: 'message' as const,
      key: m.id !== undefined ? `chat:${m.id}` : `local:${i}:${m.timestamp}`,
      run: m.session_id ?? null,
      reverted: m.reverted === true,
      variant: m.role === 'user' ? 'user' : VARIANTS[m.message_type] ?? 'text',
      message: m,
      planStatus: typeof m.metadata?.plan_status === 'string' ? m.metadata.plan_status : 'pending',
      answered: m.metadata?.answered === true,
    }));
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
  return (
    <RowActionsContext.Provider value={p.actions}>
      <VirtualList
        rows={rows}
        followKey={p.followKey}
        onReachTop={() => p.hasMore && !p.loadingOlder && p.onLoadOlder()}
        jumpLabel={t('chat.jumpToLatest')}
        header={p.loadingOlder ? <div className="py-2 text-center text-xs text-muted" role="status">{t('chat.loadingEarlier')}</div> : null}
        renderRow={(row, i) => (
          <div className="pb-3">
            <RowBoundary fallback={<p className="text-sm text-muted">{t('chat.rowError')}</p>}>
              <MessageRow row={row} newestRow={i === rows.length - 1} />
            </RowBoundary>
          </div>
        )}
      />
    </RowActionsContext.Provider>
  );
}
