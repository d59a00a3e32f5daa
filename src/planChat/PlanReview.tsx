// The review view of a finished plan: its art and summary in the chosen layout, and
// "Start building".
import { useState } from 'react';
import type { Plan, ReviewLayout } from './types';
import { usePlanChatTexts } from './planChatTexts';
import { artUrl, imageOf, LAYOUT_ART, planLogline, planTags, planTitle } from './rules';
import type { BuildHold } from './buildHold';
import { PlanBuildAction } from './PlanBuildAction';

function Art({ plan, kind, gaveUp }: { plan: Plan; kind: string; gaveUp: boolean }) {
  const t = usePlanChatTexts();
  const [loaded, setLoaded] = useState(false);
  const image = imageOf(plan, kind);
  if (!image) return null;
  const url = artUrl(image);
  if (url) {
    return (
      <figure className="flex flex-col gap-1" data-art={kind} data-status="done">
        <img
          src={url}
          alt=""
          onLoad={() => setLoaded(true)}
          className="w-full rounded-lg transition-opacity duration-500"
          style={{ opacity: loaded ? 1 : 0 }}
        />
        {kind === 'key_art' || kind === 'sheet' ? (
          <figcaption className="text-xs text-neutral-500">{t('review.conceptCaption')}</figcaption>
        ) : null}
      </figure>
    );
  }
  if (image.status === 'failed' || image.status === 'done' || gaveUp) {
    return (
      <p data-art={kind} data-status="failed" className="rounded-lg bg-neutral-100 p-4 text-sm dark:bg-neutral-900">
        {t('review.imageFailed')}
      </p>
    );
  }
  return (
    <div
      data-art={kind}
      data-status="pending"
      aria-busy="true"
      className="flex h-40 animate-pulse items-center justify-center rounded-lg bg-neutral-200 text-sm dark:bg-neutral-800"
    >
      {t('review.imagePending')}
    </div>
  );
}

interface Props {
  plan: Plan;
  layout: ReviewLayout;
  artGaveUp: boolean;
  building: boolean;
  hold: BuildHold | null;
  onBuild: () => void;
}

export function PlanReview({ plan, layout, artGaveUp, building, hold, onBuild }: Props) {
  const t = usePlanChatTexts();
  const title = planTitle(plan) ?? t('review.untitled');
  const logline = planLogline(plan);
  const label = building ? t('review.building') : plan.game_id ? t('review.open') : t('review.build');
  return (
    <section className="flex flex-col gap-4" data-testid="plan-review" data-layout={layout}>
      <div className={layout === 'sheet' ? 'flex flex-col gap-3' : 'grid grid-cols-2 gap-3'}>
        {LAYOUT_ART[layout].map((kind) => (
          <Art key={kind} plan={plan} kind={kind} gaveUp={artGaveUp} />
        ))}
      </div>
      <h1 className="text-2xl font-semibold" data-testid="plan-title">
        {title}
      </h1>
      {logline ? <p>{logline}</p> : null}
      <ul className="flex gap-2">
        {planTags(plan).map((tag) => (
          <li key={tag} className="rounded-full border px-2 py-0.5 text-sm">
            {tag}
          </li>
        ))}
      </ul>
      {layout === 'flow' ? <p className="text-sm text-neutral-500">{t('review.draftNote')}</p> : null}
      <PlanBuildAction hold={hold} holdHint="errors.blockedHint" building={building} label={label} onBuild={onBuild} />
    </section>
  );
}
