// For users who may read plans but not chat in them: one card that takes the plan on
// into the studio, to keep planning there or to build it.
import { studioHandoff } from '../studio/studioHandoff';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import type { BuildHold } from './buildHold';
import { PlanBuildAction } from './PlanBuildAction';
import { usePlanChatTexts } from './planChatTexts';
import { artUrl, imageOf, planLogline, planTitle } from './rules';
import type { Plan } from './types';
import { Button } from '../components/kit';

interface Props {
  plan: Plan;
  building: boolean;
  hold: BuildHold | null;
  onBuild: () => void;
}

export function StudioOnlyPlan({ plan, building, hold, onBuild }: Props) {
  const t = usePlanChatTexts();
  const navigate = useLocaleNavigate();
  const art = artUrl(imageOf(plan, 'key_art'));
  const logline = planLogline(plan);
  const chatting = plan.status === 'chatting';
  const keepPlanning = () =>
    navigate('/studio', {
      state: studioHandoff(plan.initial_prompt ?? '', {
        runMode: 'plan',
        planFirst: true,
        styleReferenceUrls: plan.style_reference_urls ?? undefined,
        omniReferenceUrl: plan.omni_reference_url ?? undefined,
        assetIds: plan.asset_ids ?? undefined,
      }),
    });
  return (
    <section
      data-testid="plan-studio-only"
      className="mx-auto flex w-full max-w-md flex-col gap-3 rounded-xl border border-neutral-200 p-4 dark:border-neutral-800"
    >
      {art ? <img src={art} alt="" className="w-full rounded-lg" onError={(e) => (e.currentTarget.hidden = true)} /> : null}
      <p className="text-sm text-neutral-500">{t('page.title')}</p>
      <h1 className="text-2xl font-semibold" data-testid="plan-title">
        {planTitle(plan) ?? t('review.untitled')}
      </h1>
      {logline ? <p>{logline}</p> : null}
      {chatting ? (
        <>
          <Button variant="primary" onClick={keepPlanning}>
            {t('studioOnly.continue')}
          </Button>
          <p className="text-sm text-neutral-500">{t('studioOnly.continueNote')}</p>
        </>
      ) : (
        <>
          <PlanBuildAction
            hold={hold}
            holdHint="studioOnly.heldHint"
            building={building}
            label={building ? t('review.building') : t('studioOnly.build')}
            onBuild={onBuild}
          />
          <p className="text-sm text-neutral-500">{t('studioOnly.buildNote')}</p>
        </>
      )}
    </section>
  );
}
