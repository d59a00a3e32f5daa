// The running session as the new user watches it: their prompt, the newest progress card
// (the studio's run feed, with its live steps and helpers), the agent's questions as
// answerable cards, and its notices and replies.
import { useEffect, useMemo, useRef } from 'react';
import type { ChatMessage } from '../../../studio/agent/types';
import { QuestionCard } from '../../../studio/chat/QuestionCard';
import { RunFeed } from '../../../studio/chat/RunFeed';
import { SafeMarkdown } from '../../../studio/chat/SafeMarkdown';
import type { FirstRun } from './firstRun';

/** Within this distance of the bottom the transcript follows new rows. */
const FOLLOW_PX = 120;

export interface FirstRunTranscriptProps {
  run: FirstRun;
  emptyText: string;
  onAnswer(answers: Record<string, string>): void;
}

/** The rows shown: every message but older progress cards, which the newest one replaces. */
export function transcriptRows(messages: readonly ChatMessage[]): ChatMessage[] {
  let newest = -1;
  messages.forEach((m, i) => {
    if (m.message_type === 'generation') newest = i;
  });
  return messages.filter((m, i) => m.message_type !== 'generation' || i === newest);
}

function Row({ message, run, onAnswer }: { message: ChatMessage; run: FirstRun; onAnswer: FirstRunTranscriptProps['onAnswer'] }) {
  if (message.message_type === 'question') {
    const answered = message.metadata?.answered === true;
    return <QuestionCard message={message} answered={answered} disabled={run.answering || answered} onAnswer={onAnswer} />;
  }
  if (message.message_type === 'generation') {
    return (
      <div
        className="rounded-xl border border-neutral-200 p-3 dark:border-neutral-800"
        data-testid="first-game-progress"
        data-status={String(message.metadata?.status ?? '')}
      >
        <RunFeed message={message} gameId={run.gameId} simple={false} />
      </div>
    );
  }
  if (message.role === 'user')
    return (
      <p className="self-end whitespace-pre-wrap rounded-xl bg-neutral-100 px-3 py-2 text-sm dark:bg-neutral-800">{message.content}</p>
    );
  if (message.message_type === 'system')
    return (
      <p className="text-sm text-neutral-500" data-testid="first-game-notice">
        {message.content}
      </p>
    );
  return <SafeMarkdown text={message.content} />;
}

export function FirstRunTranscript({ run, emptyText, onAnswer }: FirstRunTranscriptProps) {
  const rows = useMemo(() => transcriptRows(run.messages), [run.messages]);
  const box = useRef<HTMLDivElement | null>(null);
  const near = useRef(true);
  useEffect(() => {
    const el = box.current;
    if (el && (near.current || run.pendingQuestion)) el.scrollTop = el.scrollHeight;
  }, [rows, run.pendingQuestion]);
  const onScroll = () => {
    const el = box.current;
    if (el) near.current = el.scrollHeight - el.scrollTop - el.clientHeight <= FOLLOW_PX;
  };
  return (
    <div ref={box} onScroll={onScroll} className="flex max-h-[50dvh] flex-col gap-2 overflow-y-auto" data-testid="first-game-transcript">
      {rows.length === 0 ? (
        <p className="text-sm text-neutral-500">{emptyText}</p>
      ) : (
        rows.map((m) => <Row key={m.id ?? m.timestamp} message={m} run={run} onAnswer={onAnswer} />)
      )}
    </div>
  );
}
