// The first build as the user watches it, and its result: the game playing with a way
// into the studio, or a failed run with Try again and Open in Studio.
import { useEffect, useState } from 'react';
import { elapsedText, type FirstRun } from './firstRun';
import { FirstGameFrame } from './FirstGameFrame';
import type { FirstGameTextKey } from './firstGameTexts';
import { Heading, PRIMARY } from './firstGameUi';
import { FirstRunTranscript } from './FirstRunTranscript';
import { WhileYouWait } from './WhileYouWait';

type Texts = (key: FirstGameTextKey) => string;

function useNow(): number {
  const [now, setNow] = useState(Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  return now;
}

function statusText(run: FirstRun, t: Texts): string {
  if (run.phase === 'dispatching') return t('firstGame.status.starting');
  if (run.pendingQuestion) return t('firstGame.status.waiting');
  return run.currentAction || t('firstGame.status.building');
}

export function CreatingView({ run, t, onAnswer }: { run: FirstRun; t: Texts; onAnswer(answers: Record<string, string>): void }) {
  const now = useNow();
  return (
    <section className="flex flex-col gap-4">
      <Heading lead={t('firstGame.creating.lead')} tail={t('firstGame.creating.tail')} />
      <p role="status" data-testid="first-game-status">
        <span aria-hidden className={run.pendingQuestion ? 'text-amber-500' : 'text-green-500'}>
          ●{' '}
        </span>
        {statusText(run, t)} · <span data-testid="first-game-elapsed">{elapsedText(run.startedAt, now)}</span>
      </p>
      <FirstRunTranscript run={run} emptyText={t('firstGame.transcript.empty')} onAnswer={onAnswer} />
      <WhileYouWait title={t('firstGame.wait.title')} />
    </section>
  );
}

export interface ResultViewProps {
  run: FirstRun;
  t: Texts;
  onContinue(): void;
  onRetry(): void;
  onOpen(): void;
}

export function ResultView({ run, t, onContinue, onRetry, onOpen }: ResultViewProps) {
  if (run.phase === 'done') {
    return (
      <section className="flex flex-col gap-4" data-result="done">
        <Heading lead={t('firstGame.done.lead')} tail={t('firstGame.done.tail')} />
        {run.gameId !== null ? <FirstGameFrame gameId={run.gameId} loadingText={t('firstGame.done.loading')} /> : null}
        <button type="button" className={PRIMARY} onClick={onContinue}>
          {t('firstGame.done.continue')}
        </button>
      </section>
    );
  }
  if (run.phase !== 'failed') return null;
  return (
    <section className="flex flex-col gap-4" data-result="failed">
      <Heading lead={t('firstGame.failed.lead')} tail={t('firstGame.failed.tail')} />
      {run.error?.message ? <p>{run.error.message}</p> : run.error?.code === 'bad_answer' ? <p>{t('firstGame.error.generic')}</p> : null}
      <button type="button" className={PRIMARY} onClick={onRetry}>
        {t('firstGame.failed.retry')}
      </button>
      <button type="button" className="underline" onClick={onOpen}>
        {t('firstGame.failed.open')}
      </button>
    </section>
  );
}
