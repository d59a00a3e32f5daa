// A message row of the transcript, by variant: the user's prompt (with rewind and
// edit-and-resend), the agent's text and answers, system boxes, plans, questions and
// build summaries.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { ChatMessage } from '../agent/types';
import { ActionBar } from './ActionBar';
import { keyIntent, pressOf } from './promptRules';
import { QuestionCard } from './QuestionCard';
import { useRowActions } from './rowContext';
import { ResultRow } from './ResultRow';
import { SafeMarkdown } from './SafeMarkdown';
import type { TranscriptRow } from './transcriptRows';
import { AlertIcon } from '../../components/kit/icons';

type MessageRowData = Extract<TranscriptRow, { kind: 'message' }>;

const isErrorSystem = (m: ChatMessage) => Boolean(m.metadata?.system_error || m.metadata?.error_code) || /failed|error/i.test(m.content);

function UserRow({ row }: { row: MessageRowData }) {
  const { t } = useTranslation('studio');
  const a = useRowActions();
  const [editing, setEditing] = useState<string | null>(null);
  const m = row.message;
  const session = m.session_id ?? row.run;
  const rewindable = Boolean(session) && a.canRewind && !row.reverted;
  const sendEdit = () => {
    const text = editing?.trim();
    if (text && session) a.onRequestEditResend(session, text);
    setEditing(null);
  };
  if (editing !== null) {
    return (
      <div className="ml-auto w-full max-w-[85%]">
        <textarea
          autoFocus
          value={editing}
          aria-label={t('chat.rewind.editAction')}
          onChange={(e) => setEditing(e.target.value)}
          onKeyDown={(e) => {
            const intent = keyIntent(pressOf(e), a.sendKey, true);
            if (intent === 'cancel-edit') setEditing(null);
            if (intent === 'primary' || intent === 'secondary') {
              e.preventDefault();
              sendEdit();
            }
          }}
          className="w-full rounded-2xl border border-border bg-transparent p-3 text-sm"
        />
        <div className="mt-1 flex justify-end gap-2">
          <button type="button" onClick={() => setEditing(null)} className="rounded-md px-3 py-1 text-sm">
            {t('chat.rewind.cancel')}
          </button>
          <button
            type="button"
            onClick={sendEdit}
            disabled={!editing.trim()}
            className="rounded-md bg-fg px-3 py-1 text-sm text-background disabled:opacity-50"
          >
            {t('chat.rewind.resend')}
          </button>
        </div>
      </div>
    );
  }
  const refs = Array.isArray(m.metadata?.reference_games) ? (m.metadata.reference_games as { id: number; name?: string }[]) : [];
  return (
    <div className="group flex flex-col items-end" data-testid="user-message">
      <div className="max-w-[85%] whitespace-pre-wrap rounded-2xl bg-pill px-3 py-2 text-sm">{m.content}</div>
      {refs.length > 0 && (
        <div className="mt-1 text-xs text-muted-foreground">
          {t('prompt.usingMyGames')}: {refs.map((r) => r.name ?? r.id).join(', ')}
        </div>
      )}
      <div className="mt-1 flex gap-2 text-xs text-muted-foreground opacity-0 focus-within:opacity-100 group-hover:opacity-100">
        <button type="button" onClick={() => void navigator.clipboard?.writeText(m.content).catch(() => {})}>
          {t('feedback.copy')}
        </button>
        {rewindable && session && (
          <>
            <button type="button" onClick={() => setEditing(m.content)}>
              {t('chat.rewind.editAction')}
            </button>
            <button type="button" onClick={() => a.onRequestRewind(session)}>
              {t('chat.rewind.action')}
            </button>
          </>
        )}
      </div>
    </div>
  );
}

function SystemRow({ m }: { m: ChatMessage }) {
  const { t } = useTranslation('studio');
  const a = useRowActions();
  const [details, setDetails] = useState(false);
  const error = isErrorSystem(m);
  const ref = typeof m.metadata?.error_ref === 'string' ? m.metadata.error_ref : null;
  const code = typeof m.metadata?.error_code === 'string' ? m.metadata.error_code : null;
  const detail = typeof m.metadata?.error_detail === 'string' ? m.metadata.error_detail : null;
  const retryable = (m.metadata?.rejected_images as { retryable?: boolean } | undefined)?.retryable === true;
  return (
    <div className="rounded-xl border border-border p-3 text-sm" data-testid="system-message" data-error={error}>
      <div className="flex gap-2">
        <span aria-hidden>{error ? <AlertIcon className="inline-block" /> : '✓'}</span>
        <span className="min-w-0 flex-1 whitespace-pre-wrap">{m.content}</span>
      </div>
      {error && (ref || code || detail) && (
        <div className="mt-2 text-xs text-muted-foreground">
          {ref && (
            <span className="mr-2">
              {t('chat.ref')} <code>{ref}</code>{' '}
              <button type="button" onClick={() => void navigator.clipboard?.writeText(ref).catch(() => {})}>
                {t('feedback.copy')}
              </button>
            </span>
          )}
          <button type="button" aria-expanded={details} onClick={() => setDetails(!details)}>
            {details ? t('chat.hideDetails') : t('chat.details')}
          </button>
          {details && (
            <pre className="mt-1 whitespace-pre-wrap">
              {[code && `code: ${code}`, ref && `ref: ${ref}`, detail].filter(Boolean).join('\n')}
            </pre>
          )}
        </div>
      )}
      {retryable && !a.isGenerating && (
        <button type="button" onClick={a.onRetryWithoutImages} className="mt-2 rounded-md border border-border px-2 py-1 text-xs">
          {t('chatMessages.sendWithoutImage')}
        </button>
      )}
    </div>
  );
}

export function MessageRow({ row, newestRow }: { row: MessageRowData; newestRow: boolean }) {
  const { t } = useTranslation('studio');
  const a = useRowActions();
  const m = row.message;
  const session = m.session_id ?? row.run;
  const bar = (turnKind: 'message' | 'plan') => (
    <ActionBar
      gameId={a.gameId}
      sessionId={session}
      copyText={m.content}
      timestamp={m.timestamp}
      turnKind={turnKind === 'plan' ? 'message' : turnKind}
      alwaysShown={!a.isGenerating && a.newestAnswerKey === row.key}
    />
  );
  switch (row.variant) {
    case 'user':
      return <UserRow row={row} />;
    case 'system':
      return <SystemRow m={m} />;
    case 'question':
      return <QuestionCard message={m} answered={row.answered === true} disabled={row.reverted} onAnswer={a.onAnswerQuestion} />;
    case 'summary':
      return <ResultRow sessionId={session} summary={m} standalone copyText={m.content} stoppedUnchanged={false} rowKey={row.key} />;
    case 'plan': {
      const pending = row.planStatus === 'pending';
      const disabled = row.reverted || a.planApproveSent || (a.isGenerating && !newestRow);
      return (
        <div className="group" data-testid="plan-card">
          <SafeMarkdown text={m.content || t('chat.planReady')} />
          <div className="mt-2 flex gap-2 empty:hidden">
            {pending && (
              <button
                type="button"
                disabled={disabled}
                onClick={a.onApprovePlan}
                className="rounded-md bg-fg px-4 py-1.5 text-sm text-background disabled:opacity-50"
              >
                {t('chat.buildPlan')}
              </button>
            )}
            {a.onOpenPlanView && !row.reverted && row.planStatus !== 'superseded' && (
              <button type="button" onClick={a.onOpenPlanView} className="rounded-md border border-border px-4 py-1.5 text-sm">
                {t('chat.viewPlan')}
              </button>
            )}
          </div>
          {bar('plan')}
        </div>
      );
    }
    case 'answer': {
      const suggestion = m.metadata?.build_suggestion;
      const label = typeof m.metadata?.build_label === 'string' ? m.metadata.build_label : null;
      return (
        <div className="group">
          <SafeMarkdown text={m.content} />
          {typeof suggestion === 'string' && label && newestRow && (
            <button
              type="button"
              onClick={() => a.onPropose(suggestion)}
              className="mt-2 rounded-md bg-fg px-3 py-1 text-sm text-background"
            >
              {label}
            </button>
          )}
          {bar('message')}
        </div>
      );
    }
    default:
      return (
        <div className="group" data-testid="agent-message">
          <SafeMarkdown text={m.content} />
          {bar('message')}
        </div>
      );
  }
}
