// /plan/:planId (chat) and /plan/:planId/review: shaping a game plan before building.
import { useEffect, useRef, useState } from 'react';
import { useLocation, useNavigate, useParams } from 'react-router-dom';
import { toast } from 'sonner';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { parseRouteId } from '../games/rules';
import { statusOf, bodyOf } from '../lib/api/errors';
import { readOverrides } from '../lib/experiments/experiments';
import NotFoundPage from '../components/NotFoundPage';
import { FullPageSpinner, PageTitle } from '../components/pageFrame';
import { usePlanChatAvailability } from './availability';
import { usePlanChatTexts } from './planChatTexts';
import { PlanChatView } from './PlanChatView';
import { PlanReview } from './PlanReview';
import { ReadyMoment } from './ReadyMoment';
import { markMomentShown, MOMENT_DELAY_MS, momentDue, momentOptions, momentShown } from './readyMoment';
import { planTitle, reviewLayout, startBuildAsked } from './rules';
import { StudioOnlyPlan } from './StudioOnlyPlan';
import { usePlanBuild } from './usePlanBuild';
import { usePlanChat } from './usePlanChat';
import { Button } from '../components/kit';

function Header({ step, onBack }: { step: 1 | 2; onBack: () => void }) {
  const t = usePlanChatTexts();
  const navigate = useLocaleNavigate();
  const steps = [t('steps.set'), t('steps.review'), t('steps.build')];
  return (
    <header className="flex items-center gap-3">
      <Button variant="ghost" size="sm" onClick={onBack}>
        {t('back')}
      </Button>
      <ol className="flex flex-1 justify-center gap-3 text-sm">
        {steps.map((label, i) => (
          <li
            key={label}
            aria-current={i + 1 === step ? 'step' : undefined}
            className={i + 1 === step ? 'font-semibold' : 'text-neutral-500'}
          >
            {label}
          </li>
        ))}
      </ol>
      <Button variant="ghost" size="sm" onClick={() => navigate('/create')}>
        {t('skip')}
      </Button>
    </header>
  );
}

function loadErrorText(error: unknown, t: ReturnType<typeof usePlanChatTexts>): string {
  if (bodyOf(error).error === 'plan_chat_unavailable') return t('errors.unavailable');
  if (statusOf(error) === 404) return t('errors.notFound');
  return t('errors.generic');
}

function PlanChat({ planId, review }: { planId: number; review: boolean }) {
  const t = usePlanChatTexts();
  const navigate = useLocaleNavigate();
  const routerNavigate = useNavigate();
  const location = useLocation();
  const availability = usePlanChatAvailability();
  const chat = usePlanChat(planId);
  const { plan } = chat;
  const { build, building, hold } = usePlanBuild(plan);
  const firstSent = useRef(false);
  const startHandled = useRef(false);
  const [moment, setMoment] = useState(false);
  const [momentOpts] = useState(() => momentOptions(location.search));
  const wasChatting = useRef<boolean | null>(null);
  if (plan && wasChatting.current === null) wasChatting.current = plan.status === 'chatting';

  // A plan's first message is its initial prompt, sent once.
  useEffect(() => {
    if (!plan || firstSent.current || !availability.ready || availability.studioOnly) return;
    if (plan.messages.length === 0 && plan.initial_prompt?.trim() && plan.status === 'chatting') {
      firstSent.current = true;
      void chat.send(plan.initial_prompt);
    }
  }, [plan, availability.ready, availability.studioOnly, chat]);

  // A plan with a game never stays on the chat view; for studio-only users it opens the studio.
  useEffect(() => {
    if (!plan?.game_id || !availability.ready) return;
    if (availability.studioOnly) navigate(`/studio/${plan.game_id}`, { replace: true });
    else if (!review) navigate(`/plan/${planId}/review`, { replace: true });
  }, [plan?.game_id, review, planId, navigate, availability.ready, availability.studioOnly]);

  // A plan that became ready during this visit is announced once, a moment later.
  const due =
    !!plan &&
    momentDue({
      wasChatting: wasChatting.current === true,
      status: plan.status,
      hasGame: !!plan.game_id,
      chatView: !review,
      sending: chat.sending,
      variant: momentOpts.variant,
      studioOnly: availability.studioOnly,
      shown: momentShown(planId),
    });
  useEffect(() => {
    if (!due) return;
    const timer = setTimeout(() => {
      markMomentShown(planId);
      setMoment(true);
    }, MOMENT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [due, planId]);

  // "?start=1" on the review: the key is removed once; a ready plan without a game is
  // built only when the app's own "Start building" asked for it, never for a link.
  useEffect(() => {
    if (!review || !plan || startHandled.current) return;
    const params = new URLSearchParams(location.search);
    if (params.get('start') !== '1') return;
    startHandled.current = true;
    const asked = startBuildAsked(location.search, location.state);
    params.delete('start');
    const q = params.toString();
    routerNavigate({ pathname: location.pathname, search: q ? `?${q}` : '' }, { replace: true });
    if (asked && plan.status === 'ready' && !plan.game_id) void build();
  }, [review, plan, location, routerNavigate, build]);

  useEffect(() => {
    if (!chat.error || chat.error.code === 'network_error') return;
    toast.error(chat.error.message || t('errors.generic'), {
      description: [chat.error.code, chat.error.ref].filter(Boolean).join(' · ') || undefined,
    });
    chat.clearError();
  }, [chat, t]);

  if (chat.loadError) {
    return (
      <main className="mx-auto flex max-w-xl flex-col items-center gap-3 p-6 text-center" data-page="PlanChatPage">
        <PageTitle title={t('page.title')} />
        <p role="alert">{loadErrorText(chat.loadError, t)}</p>
        <Button variant="ghost" onClick={() => navigate('/create')}>
          {t('skip')}
        </Button>
      </main>
    );
  }
  if (!plan || !availability.ready) return <FullPageSpinner />;

  if (availability.studioOnly) {
    if (plan.game_id) return <FullPageSpinner />;
    return (
      <main className="mx-auto flex max-w-3xl flex-col gap-4 p-6" data-page="PlanChatPage">
        <PageTitle title={plan.title || t('page.title')} />
        <StudioOnlyPlan plan={plan} building={building} hold={hold} onBuild={() => void build()} />
      </main>
    );
  }

  const showReview = review && plan.status !== 'chatting';
  return (
    <main className="mx-auto flex h-dvh max-w-3xl flex-col gap-4 p-6" data-page="PlanChatPage">
      <PageTitle title={plan.title || t('page.title')} />
      <Header step={showReview ? 2 : 1} onBack={() => (showReview && !plan.game_id ? navigate(`/plan/${planId}`) : navigate('/create'))} />
      {showReview ? (
        <PlanReview
          plan={plan}
          layout={reviewLayout(readOverrides().plan_review_layout, plan)}
          artGaveUp={chat.artGaveUp}
          building={building}
          hold={hold}
          onBuild={() => void build()}
        />
      ) : (
        <PlanChatView plan={plan} chat={chat} onReview={() => navigate(`/plan/${planId}/review`)} />
      )}
      {moment ? (
        <ReadyMoment
          plan={plan}
          title={planTitle(plan) ?? t('review.untitled')}
          options={momentOpts}
          onOpenReview={() => navigate(`/plan/${planId}/review${location.search}`)}
          onClose={() => setMoment(false)}
        />
      ) : null}
    </main>
  );
}

export default function PlanChatPage() {
  const { planId, view } = useParams();
  const id = parseRouteId(planId);
  if (id === null || (view !== undefined && view !== 'review')) return <NotFoundPage />;
  return <PlanChat planId={id} review={view === 'review'} />;
}
