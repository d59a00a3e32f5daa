// The plan's build button, with the reason beside it while the server holds the build.
import type { BuildHold } from './buildHold';
import { usePlanChatTexts, type PlanChatTextKey } from './planChatTexts';

interface Props {
  hold: BuildHold | null;
  /** Text key of the hint under a held build's reason. */
  holdHint: PlanChatTextKey;
  building: boolean;
  label: string;
  onBuild: () => void;
}

export function PlanBuildAction({ hold, holdHint, building, label, onBuild }: Props) {
  const t = usePlanChatTexts();
  return (
    <>
      {hold ? (
        <div role="alert" data-testid="plan-blocked" className="text-sm text-red-600">
          <p>{hold.message || t('errors.blocked')}</p>
          <p>{t(holdHint)}</p>
        </div>
      ) : null}
      <button
        type="button"
        data-testid="plan-build"
        disabled={building || !!hold}
        onClick={onBuild}
        className="rounded-md bg-neutral-900 px-4 py-2 font-medium text-white disabled:opacity-50 dark:bg-white dark:text-neutral-900"
      >
        {label}
      </button>
    </>
  );
}
