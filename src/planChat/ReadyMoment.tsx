// The full-screen moment that announces a plan which became ready during this visit:
// an offer (or a bar that starts it by itself), a cover animation while the review opens
// underneath, then a reveal.
import { useEffect, useRef, useState } from 'react';
import { prefersReducedMotion } from '../components/kit/overlay/presence';
import { usePlanChatTexts } from './planChatTexts';
import { dealArt, MOMENT_AUTO_MS, MOMENT_SETTLE_MS, momentTimes, type MomentOptions } from './readyMoment';
import type { Plan } from './types';
import { Button } from '../components/kit';

type Phase = 'offer' | 'cover' | 'reveal';

interface Props {
  plan: Plan;
  title: string;
  options: MomentOptions;
  onOpenReview: () => void;
  onClose: () => void;
}

function AutoBar({ label }: { label: string }) {
  const [full, setFull] = useState(false);
  useEffect(() => {
    const frame = requestAnimationFrame(() => setFull(true));
    return () => cancelAnimationFrame(frame);
  }, []);
  return (
    <div role="progressbar" aria-label={label} className="flex w-64 flex-col gap-1 text-sm">
      <div className="h-1.5 overflow-hidden rounded bg-white/20">
        <div className="h-full bg-white" style={{ width: full ? '100%' : '0%', transition: `width ${MOMENT_AUTO_MS}ms linear` }} />
      </div>
      <p>{label}</p>
    </div>
  );
}

export function ReadyMoment({ plan, title, options, onOpenReview, onClose }: Props) {
  const t = usePlanChatTexts();
  const [phase, setPhase] = useState<Phase>('offer');
  const [times] = useState(() => momentTimes(options.variant, prefersReducedMotion()));
  const [cards] = useState(() => (options.variant === 'deal' ? dealArt(plan) : []));
  const started = useRef(false);
  const button = useRef<HTMLButtonElement>(null);
  const handlers = useRef({ onOpenReview, onClose });
  handlers.current = { onOpenReview, onClose };

  const start = () => {
    if (started.current) return;
    started.current = true;
    setPhase('cover');
  };

  useEffect(() => {
    if (phase !== 'offer') return;
    button.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') handlers.current.onClose();
    };
    window.addEventListener('keydown', onKey);
    const auto = options.auto ? setTimeout(start, MOMENT_AUTO_MS) : undefined;
    return () => {
      window.removeEventListener('keydown', onKey);
      clearTimeout(auto);
    };
  }, [phase, options.auto]);

  // Cover, open the review underneath, let it settle, reveal, close.
  useEffect(() => {
    if (phase === 'cover') {
      let timer = setTimeout(() => {
        handlers.current.onOpenReview();
        timer = setTimeout(() => setPhase('reveal'), MOMENT_SETTLE_MS);
      }, times.cover);
      return () => clearTimeout(timer);
    }
    if (phase === 'reveal') {
      const timer = setTimeout(() => handlers.current.onClose(), times.reveal);
      return () => clearTimeout(timer);
    }
  }, [phase, times]);

  const covering = phase === 'cover';
  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-label={t('ready.title')}
      data-testid="plan-ready-moment"
      data-variant={options.variant}
      data-phase={phase}
      className="fixed inset-0 z-50 flex flex-col items-center justify-center gap-4 bg-neutral-950 p-6 text-center text-white"
      style={{
        opacity: phase === 'reveal' ? 0 : 1,
        transition: `opacity ${phase === 'reveal' ? times.reveal : 200}ms ease`,
        clipPath: options.variant === 'curtain' && phase === 'reveal' ? 'inset(0 50% 0 50%)' : undefined,
      }}
    >
      {cards.length ? (
        <div className="flex justify-center gap-2" aria-hidden="true">
          {cards.map((url, i) => (
            <img
              key={url}
              src={url}
              alt=""
              className="h-24 w-20 rounded-lg object-cover shadow-lg"
              style={{
                transform: covering ? `translateY(0) rotate(${(i - (cards.length - 1) / 2) * 6}deg)` : 'translateY(40vh)',
                transition: `transform ${times.cover}ms cubic-bezier(.2,.8,.2,1) ${i * 80}ms`,
              }}
            />
          ))}
        </div>
      ) : null}
      <h2
        className="text-3xl font-semibold"
        style={{ transform: covering ? 'scale(1.06)' : 'scale(1)', transition: `transform ${times.cover}ms ease` }}
      >
        {t('ready.title')}
      </h2>
      <p className="text-lg text-white/80">{title}</p>
      {phase === 'offer' ? (
        options.auto ? (
          <AutoBar label={t('moment.auto')} />
        ) : (
          <Button ref={button} variant="overArt" size="lg" onClick={start}>
            {t('moment.view')}
          </Button>
        )
      ) : null}
    </div>
  );
}
