// The plan's build button, with the reason beside it while the server holds the build.
import type { BuildHold } from './buildHold';
import { usePlanChatTexts, type PlanChatTextKey } from './planChatTexts';
import { Button } from '../components/kit';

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
      <Button variant="primary" data-testid="plan-build" disabled={building || !!hold} onClick={onBuild}>
        {label}
      </Button>
    </>
  );
}
