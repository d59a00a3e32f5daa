// "Start building": build the plan (repeated while the servers are busy), then open
// the studio; a safety refusal holds the build for this plan as it stands.
import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useRef, useState } from 'react';
import { toast } from 'sonner';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { isCoarsePointer } from '../lib/coarsePointer';
import { safetyRefusal } from '../studio/agent/failures';
import { USAGE_KEY } from './availability';
import { readHold, writeHold, type BuildHold } from './buildHold';
import { usePlanChatTexts } from './planChatTexts';
import { buildPlan } from './plansApi';
import type { Plan } from './types';
import { planKey } from './usePlanChat';

export function usePlanBuild(plan: Plan | undefined) {
  const t = usePlanChatTexts();
  const client = useQueryClient();
  const navigate = useLocaleNavigate();
  const [building, setBuilding] = useState(false);
  const [held, setHeld] = useState<BuildHold | null>(null);
  const running = useRef(false);
  const hold = plan ? (held && readHold(plan) ? held : readHold(plan)) : null;

  const build = useCallback(async () => {
    if (!plan || running.current || hold) return;
    if (plan.game_id) {
      navigate(`/studio/${plan.game_id}`);
      return;
    }
    running.current = true;
    setBuilding(true);
    try {
      const { game_id } = await buildPlan(plan.id, isCoarsePointer());
      void client.invalidateQueries({ queryKey: planKey(plan.id) });
      void client.invalidateQueries({ queryKey: USAGE_KEY });
      navigate(`/studio/${game_id}`);
    } catch (error) {
      const refusal = safetyRefusal(error);
      if (refusal) setHeld(writeHold(plan, refusal.message));
      else toast.error(t('errors.buildFailed'));
    } finally {
      running.current = false;
      setBuilding(false);
    }
  }, [client, hold, navigate, plan, t]);

  return { build, building, hold };
}
