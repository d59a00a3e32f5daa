// Up to two open plans of a user without games, above the composer.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Link } from 'react-router-dom';
import { useLanguagePrefix } from '../../lib/i18n/localRedirect';
import { IconButton, Menu, type MenuItemSpec } from '../../components/kit';
import { MoreIcon } from '../../components/kit/icons';
import { useLocaleNavigate } from '../../lib/i18n/useLocaleNavigate';
import { DeletePlanDialog, RenamePlanDialog } from '../../planChat/PlanCardDialogs';
import { usePlanChatTexts } from '../../planChat/planChatTexts';
import { fetchOpenPlans } from '../../planChat/plansApi';
import { doneSections, planPath, START_BUILD_STATE } from '../../planChat/rules';
import { PLAN_SECTIONS, type Plan } from '../../planChat/types';
import { useWorkshopTexts } from './createTexts';

export const OPEN_PLANS_KEY = (limit: number) => ['plans', 'open', limit] as const;

/** The plan card's menu: open the plan, build a ready one, rename, delete. */
function PlanActions({ plan }: { plan: Plan }) {
  const t = usePlanChatTexts();
  const navigate = useLocaleNavigate();
  const [open, setOpen] = useState<'rename' | 'delete' | null>(null);
  const ready = plan.status === 'ready';
  const items: MenuItemSpec[] = [
    { key: 'open', label: ready ? t('planCard.review') : t('planCard.continue'), onSelect: () => navigate(planPath(plan)) },
    ...(ready
      ? [{ key: 'build', label: t('planCard.build'), onSelect: () => navigate(`${planPath(plan)}?start=1`, { state: START_BUILD_STATE }) }]
      : []),
    { key: 'rename', label: t('planCard.rename'), onSelect: () => setOpen('rename') },
    { key: 'delete', label: t('planCard.delete'), tone: 'danger', onSelect: () => setOpen('delete') },
  ];
  const name = plan.title || plan.prompt_preview || t('planCard.untitled');
  return (
    <>
      <Menu
        label={t('planCard.menu', { name })}
        items={items}
        trigger={<IconButton icon={MoreIcon} label={t('planCard.menu', { name })} size="sm" />}
      />
      {open === 'rename' ? <RenamePlanDialog plan={plan} onClose={() => setOpen(null)} /> : null}
      {open === 'delete' ? <DeletePlanDialog plan={plan} onClose={() => setOpen(null)} /> : null}
    </>
  );
}

function PlanCard({ plan }: { plan: Plan }) {
  const t = useWorkshopTexts();
  const prefix = useLanguagePrefix();
  const ready = plan.status === 'ready';
  return (
    <div className="flex items-center gap-2">
      <Link
        to={prefix + planPath(plan)}
        data-testid="open-plan"
        className="flex flex-1 items-center gap-3 rounded-lg border border-neutral-200 p-2 dark:border-neutral-800"
      >
        {plan.key_art_url && /^https:\/\//.test(plan.key_art_url) ? (
          <img
            src={plan.key_art_url}
            alt=""
            className="h-12 w-12 rounded object-cover"
            onError={(e) => (e.currentTarget.style.display = 'none')}
          />
        ) : null}
        <span className="flex min-w-0 flex-col">
          <span className="truncate font-medium">{plan.title || plan.prompt_preview || t('plans.untitled')}</span>
          <span className="text-xs text-neutral-500">
            {ready ? t('plans.ready') : t('plans.planning', { done: doneSections(plan), total: PLAN_SECTIONS.length })}
          </span>
        </span>
        <span className="ml-auto text-sm underline">{ready ? t('plans.review') : t('plans.continue')}</span>
      </Link>
      <PlanActions plan={plan} />
    </div>
  );
}

export function OpenPlanStrip() {
  const t = useWorkshopTexts();
  const plans = useQuery({ queryKey: OPEN_PLANS_KEY(2), queryFn: () => fetchOpenPlans(2), staleTime: 20_000 });
  if (!plans.data?.length) return null;
  return (
    <nav aria-label={t('plans.label')} className="flex flex-col gap-2">
      {plans.data.map((p) => (
        <PlanCard key={p.id} plan={p} />
      ))}
    </nav>
  );
}
