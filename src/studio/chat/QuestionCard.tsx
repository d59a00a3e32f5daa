// The agent's question: structured questions one at a time with Skip/Back and Next/Submit,
// or plain options that answer at once with a free reply field.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { ChatMessage } from '../agent/types';
import { answersObject, defaultAnswers, plainOptions, structuredQuestions, toggleChoice } from './questions';
import { SafeMarkdown } from './SafeMarkdown';
import { BoundedStore } from './boundedStore';

const SENDING_MS = 30_000;
// Answers and position survive the row being unmounted while scrolled away.
const progress = new BoundedStore<{ index: number; answers: string[] }>(200);

export interface QuestionCardProps {
  message: ChatMessage;
  answered: boolean;
  disabled: boolean;
  onAnswer(answers: Record<string, string>): void;
}

export function QuestionCard({ message, answered, disabled, onAnswer }: QuestionCardProps) {
  const { t } = useTranslation('studio');
  const questions = structuredQuestions(message.metadata);
  const key = String(message.id ?? message.timestamp);
  const [state, setState] = useState(() => progress.get(key) ?? { index: 0, answers: defaultAnswers(questions) });
  const [sending, setSending] = useState(false);
  const [reply, setReply] = useState('');
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => progress.set(key, state), [key, state]);
  useEffect(() => () => clearTimeout(timer.current), []);
  useEffect(() => {
    if (answered) setSending(false);
  }, [answered]);
  const locked = answered || disabled || sending;

  const send = (answers: Record<string, string>) => {
    setSending(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setSending(false), SENDING_MS);
    onAnswer(answers);
  };

  const title = (
    <div className="mb-2 flex items-center gap-2 text-xs font-semibold uppercase tracking-wide text-muted-foreground">
      <span>{t('questionCard.title')}</span>
      {answered && <span className="rounded-full bg-pill px-2 py-0.5 normal-case">{t('questionCard.answered')}</span>}
    </div>
  );

  if (!questions.length) {
    const options = plainOptions(message.metadata);
    return (
      <section className="rounded-xl border border-border p-3" data-testid="question-card" aria-label={t('questionCard.title')}>
        {title}
        <SafeMarkdown text={message.content} />
        <div className="mt-2 flex flex-wrap gap-2">
          {options.map((o) => (
            <button
              key={o}
              type="button"
              disabled={locked}
              onClick={() => send({ answer: o })}
              className="rounded-full border border-border px-3 py-1 text-sm disabled:opacity-50"
            >
              {o}
            </button>
          ))}
        </div>
        <form className="mt-2 flex gap-2" onSubmit={(e) => (e.preventDefault(), reply.trim() && send({ answer: reply.trim() }))}>
          <input
            value={reply}
            onChange={(e) => setReply(e.target.value)}
            disabled={locked}
            placeholder={t('questionCard.typeAnswer')}
            aria-label={t('questionCard.typeAnswer')}
            className="min-w-0 flex-1 rounded-md border border-border bg-transparent px-2 py-1 text-sm"
          />
          <button
            type="submit"
            disabled={locked || !reply.trim()}
            className="rounded-md bg-fg px-3 py-1 text-sm text-background disabled:opacity-50"
          >
            {t('questionCard.reply')}
          </button>
        </form>
      </section>
    );
  }

  const { index, answers } = state;
  const q = questions[Math.min(index, questions.length - 1)];
  const current = answers[index] ?? '';
  const last = index >= questions.length - 1;
  const setAnswer = (value: string) => setState((s) => ({ ...s, answers: Object.assign([...s.answers], { [s.index]: value }) }));
  const go = (to: number) => setState((s) => ({ ...s, index: to }));
  const picked = (label: string) => current.split(', ').includes(label);
  const isOption = q.options.some((o) => picked(o.label));

  return (
    <section className="rounded-xl border border-border p-3" data-testid="question-card" aria-label={t('questionCard.title')}>
      {title}
      {questions.length > 1 && (
        <div className="text-xs text-muted-foreground" data-testid="question-position">{`${index + 1} / ${questions.length}`}</div>
      )}
      <div className="font-medium">{q.header ?? q.question}</div>
      {q.header && <div className="text-sm text-muted-foreground">{q.question}</div>}
      <div className="mt-2 flex flex-col gap-1.5" role="group" aria-label={q.header ?? q.question}>
        {q.options.map((o) => (
          <button
            key={o.label}
            type="button"
            disabled={locked}
            aria-pressed={picked(o.label)}
            onClick={() => setAnswer(toggleChoice(current, o.label, q.multiSelect === true))}
            className={`rounded-lg border px-3 py-1.5 text-left text-sm ${picked(o.label) ? 'border-fg' : 'border-border'} disabled:opacity-50`}
          >
            {o.label}
            {q.default === o.label && <span className="ml-1 text-muted-foreground">{t('questionCard.recommended')}</span>}
            {o.description && <span className="block text-xs text-muted-foreground">{o.description}</span>}
          </button>
        ))}
        <input
          value={isOption ? '' : current}
          onChange={(e) => setAnswer(e.target.value)}
          disabled={locked}
          placeholder={t('questionCard.ownAnswer')}
          aria-label={t('questionCard.ownAnswer')}
          className="rounded-md border border-border bg-transparent px-2 py-1 text-sm"
        />
      </div>
      <div className="mt-3 flex justify-between">
        {index === 0 ? (
          <button
            type="button"
            disabled={locked}
            onClick={() => (setAnswer(''), last ? send(answersObject(questions, Object.assign([...answers], { 0: '' }))) : go(1))}
            className="rounded-md px-3 py-1 text-sm"
          >
            {t('questionCard.skip')}
          </button>
        ) : (
          <button type="button" disabled={locked} onClick={() => go(index - 1)} className="rounded-md px-3 py-1 text-sm">
            {t('questionCard.back')}
          </button>
        )}
        <button
          type="button"
          disabled={locked || !current.trim()}
          onClick={() => (last ? send(answersObject(questions, answers)) : go(index + 1))}
          className="rounded-md bg-fg px-3 py-1 text-sm text-background disabled:opacity-50"
        >
          {last ? t('questionCard.submit') : t('questionCard.next')}
        </button>
      </div>
    </section>
  );
}
