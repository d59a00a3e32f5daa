// A game design plan in the library's plans filter: its art or its step dots, title and status.
import { Link } from '../components/kit';
import { allowedUserLink } from '../components/kit/safeUrl';
import { useSavedTexts } from './texts';

export interface PlanRow {
  id: number;
  title?: string | null;
  status?: string | null;
  key_art_url?: string | null;
  prompt_preview?: string | null;
  progress?: Record<string, string> | null;
  updated_at?: string | null;
}

export const PLAN_STEPS = ['idea', 'gameplay', 'direction', 'world', 'look'] as const;

/** The address a plan opens: the chat while it is still being talked through, else its review. */
export const planAddress = (plan: Pick<PlanRow, 'id' | 'status'>) =>
  plan.status === 'chatting' ? `/plan/${plan.id}` : `/plan/${plan.id}/review`;

export function PlanCard({ plan }: { plan: PlanRow }) {
  const t = useSavedTexts();
  const art = allowedUserLink(plan.key_art_url ?? null);
  const done = PLAN_STEPS.filter((s) => plan.progress?.[s] === 'done').length;
  return (
    <article data-plan-card={plan.id} className="relative flex flex-col gap-2 rounded-card border border-line p-2">
      <div className="relative aspect-video overflow-hidden rounded-card bg-surface-2">
        {art ? (
          <img src={art} alt="" className="h-full w-full object-cover" />
        ) : (
          <div className="flex h-full flex-col items-center justify-center gap-2 p-3">
            <div className="flex gap-1">
              {PLAN_STEPS.map((s) => (
                <span
                  key={s}
                  className={`h-2 w-2 rounded-full ${plan.progress?.[s] === 'done' ? 'bg-fg' : plan.progress?.[s] === 'partial' ? 'bg-fg-secondary' : 'bg-line'}`}
                />
              ))}
            </div>
            <p className="line-clamp-2 text-center text-sm text-fg-secondary">{plan.prompt_preview}</p>
          </div>
        )}
        <span className="absolute left-2 top-2 rounded-full bg-surface px-2 py-0.5 text-xs">{t('plan.badge')}</span>
      </div>
      <Link to={planAddress(plan)} stretched className="font-medium">
        {plan.title || t('plan.untitled')}
      </Link>
      <span className="text-sm text-fg-secondary">
        {plan.status === 'ready' ? t('plan.ready') : t('plan.planning', { done, total: PLAN_STEPS.length })}
      </span>
    </article>
  );
}
