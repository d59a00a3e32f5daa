// The build rating ask above the prompt bar: after a finished build, a one-time card asks
// how it turned out, stores the vote at once and then takes an optional comment.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAuth } from '../../auth/AuthProvider';
import { useExperiment } from '../../lib/experiments/useExperiment';
import type { BuildAskOffer } from '../core/state';
import { askCloses, BUILD_ASK_COMMENT_MAX, BUILD_ASK_EXPERIMENT, shouldAsk } from './buildAsk';
import type { FeedbackEntry, Rating } from './feedback';
import { useTurnFeedback } from './useTurnFeedback';

/** Game and session pairs asked in this page, so the card shows once each. */
const shownHere = new Set<string>();

type Phase = { step: 'vote' } | { step: 'comment'; rating: 'up' | 'down' } | { step: 'closed' };

export function BuildRatingAsk({ gameId, offer, running }: { gameId: number; offer: BuildAskOffer | null; running: boolean }) {
  const { t } = useTranslation('studio');
  const { user } = useAuth();
  const variant = useExperiment(BUILD_ASK_EXPERIMENT, user?.id ?? null);
  const feedback = useTurnFeedback(gameId);
  const sessionId = offer?.sessionId ?? null;
  const stored = sessionId && feedback.loaded ? feedback.entry(sessionId) : null;
  const [asking, setAsking] = useState<string | null>(null);
  const [phase, setPhase] = useState<Phase>({ step: 'vote' });
  const [comment, setComment] = useState('');
  const written = useRef<Rating>(null);

  const save = (entry: FeedbackEntry, ask?: string) =>
    offer && feedback.save(entry, offer.turnKind, { source: 'build_ask', finishedAt: offer.finishedAt, ask });

  useEffect(() => {
    if (asking || !sessionId) return;
    const key = `${gameId}:${sessionId}`;
    if (!shouldAsk({ variant, sessionId, running, entry: stored, shownBefore: shownHere.has(key) })) return;
    shownHere.add(key);
    written.current = null;
    setAsking(sessionId);
    setPhase({ step: 'vote' });
    setComment('');
    void save({ ...stored!, asked: 'shown' }, 'shown');
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [variant, sessionId, running, stored, asking, gameId]);

  const open = asking !== null && asking === sessionId && phase.step !== 'closed';
  useEffect(() => {
    if (!open || !stored) return;
    if (askCloses(running, stored.rating, written.current)) setPhase({ step: 'closed' });
  }, [open, running, stored]);

  if (!open || !stored) return null;
  const vote = (rating: 'up' | 'down') => {
    written.current = rating;
    void save({ ...stored, rating });
    setPhase({ step: 'comment', rating });
  };
  const send = () => {
    if (phase.step !== 'comment') return;
    void save({ ...stored, rating: phase.rating, comment: comment.trim() });
    setPhase({ step: 'closed' });
  };
  return (
    <section
      className="mx-3 mt-2 rounded-xl border border-border bg-elevated p-3 text-sm"
      data-composer-part="build-ask"
      data-testid="build-ask"
      aria-label={t('buildAsk.question')}
    >
      {phase.step === 'vote' ? (
        <div className="flex flex-wrap items-center gap-2">
          <span className="flex-1 font-medium">{t('buildAsk.question')}</span>
          <button type="button" onClick={() => vote('up')} className="rounded-full border border-border px-3 py-1">
            {t('buildAsk.good')}
          </button>
          <button type="button" onClick={() => vote('down')} className="rounded-full border border-border px-3 py-1">
            {t('buildAsk.bad')}
          </button>
          <button type="button" onClick={() => setPhase({ step: 'closed' })} aria-label={t('buildAsk.dismiss')} className="px-2">
            ✕
          </button>
        </div>
      ) : (
        <form className="flex items-center gap-2" onSubmit={(e) => (e.preventDefault(), send())}>
          <input
            value={comment}
            maxLength={BUILD_ASK_COMMENT_MAX}
            onChange={(e) => setComment(e.target.value)}
            placeholder={t('buildAsk.placeholder')}
            aria-label={t('buildAsk.label')}
            className="min-w-0 flex-1 rounded-md border border-border bg-transparent px-2 py-1"
          />
          <button type="submit" className="rounded-full bg-fg px-3 py-1 text-background">
            {t('buildAsk.send')}
          </button>
          <button type="button" onClick={() => setPhase({ step: 'closed' })} aria-label={t('buildAsk.dismiss')} className="px-2">
            ✕
          </button>
        </form>
      )}
    </section>
  );
}
