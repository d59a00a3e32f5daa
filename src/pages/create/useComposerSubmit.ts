// What the new-game composer does with a prompt, by run mode: a plan chat, the
// server's automatic router, or straight into the studio.
import { useCallback, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { useLocaleNavigate } from '../../lib/i18n/useLocaleNavigate';
import { showApiErrorToast } from '../../lib/api';
import { bodyOf } from '../../lib/api/errors';
import { useTexts } from '../../lib/i18n/useTexts';
import { usePlanChatAvailability } from '../../planChat/availability';
import { createPlan } from '../../planChat/plansApi';
import { PLAN_CHAT_TEXTS, type PlanChatTextKey } from '../../planChat/planChatTexts';
import { safetyRefusal } from '../../studio/agent/failures';
import { AGENT_TEXTS, type AgentTextKey } from '../../studio/agent/texts';
import { isCoarsePointer } from '../../lib/coarsePointer';
import { generate, type GenerateAnswer } from './createApi';
import type { RunMode } from '../../studio/studioHandoff';
import { warnLeftOutImages } from '../../studio/agent/leftOutImages';
import { studioHandoff } from '../../studio/studioHandoff';

export type ComposerMode = RunMode | 'auto';
export type ComposerStatus = 'idle' | 'submitting' | 'thinking' | 'guide';

export interface SubmitOptions {
  runMode: ComposerMode;
  styleRefs: string[];
  omniRef?: string;
  assetIds?: number[];
  tier?: string;
  uiSource?: 'proposal';
}

export interface GuideCard {
  answer: string;
  suggestion: string | null;
  label: string | null;
}

const funnelId = () => `funnel-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;

export function useComposerSubmit() {
  const navigate = useLocaleNavigate();
  const { i18n } = useTranslation();
  const availability = usePlanChatAvailability();
  const agentT = useTexts<AgentTextKey>('studio', AGENT_TEXTS, { suspense: false });
  const planT = useTexts<PlanChatTextKey>('planChat', PLAN_CHAT_TEXTS, { suspense: false });
  const [status, setStatus] = useState<ComposerStatus>('idle');
  const [guide, setGuide] = useState<GuideCard | null>(null);
  const [blocked, setBlocked] = useState<string | null>(null);
  const running = useRef(false);

  const startPlan = useCallback(
    async (prompt: string, o: SubmitOptions) => {
      try {
        const plan = await createPlan({
          source: 'dashboard',
          prompt,
          ...(o.styleRefs.length ? { style_reference_urls: o.styleRefs } : {}),
          ...(o.omniRef ? { omni_reference_url: o.omniRef } : {}),
          ...(o.assetIds?.length ? { asset_ids: o.assetIds } : {}),
          language: i18n.language || 'en',
        });
        warnLeftOutImages(plan, agentT);
        navigate(`/plan/${plan.id}`);
        return true;
      } catch (error) {
        warnLeftOutImages(bodyOf(error), agentT);
        toast.error(planT('errors.createFailed'));
        setStatus('idle');
        return false;
      }
    },
    [agentT, i18n.language, navigate, planT],
  );

  /** True when the answer took the prompt on (a plan or a game); a guide card does not. */
  const routeAnswer = useCallback(
    async (answer: GenerateAnswer, typed: string, o: SubmitOptions): Promise<boolean> => {
      warnLeftOutImages(answer, agentT);
      if (answer.route === 'guide') {
        setGuide({ answer: answer.answer ?? '', suggestion: answer.build_suggestion ?? null, label: answer.build_label ?? null });
        setStatus('guide');
        return false;
      }
      if (answer.route === 'plan_chat') return startPlan(answer.prompt || typed, o);
      if (typeof answer.game_id === 'number') {
        navigate(`/studio/${answer.game_id}`, { state: o.tier ? { tier: o.tier } : null });
        return true;
      }
      setStatus('idle');
      return false;
    },
    [agentT, navigate, startPlan],
  );

  /** Resolves to whether the prompt was accepted: it left for a plan, a game or the studio. */
  const submit = useCallback(
    async (text: string, o: SubmitOptions): Promise<boolean> => {
      const prompt = text.trim();
      if (!prompt || running.current) return false;
      running.current = true;
      setBlocked(null);
      setGuide(null);
      try {
        if (o.runMode === 'plan' && availability.available) {
          setStatus('submitting');
          return await startPlan(prompt, o);
        }
        if (o.runMode === 'auto') {
          setStatus('thinking');
          try {
            const answer = await generate({
              prompt,
              style_reference_urls: o.styleRefs,
              omni_reference_url: o.omniRef ?? null,
              asset_ids: o.assetIds ?? [],
              plan_first: false,
              run_mode: 'auto',
              tier: o.tier ?? null,
              platform_tier: 'web',
              ...(o.uiSource ? { ui_source: o.uiSource } : {}),
              stream: true,
              funnel_id: funnelId(),
              ...(isCoarsePointer() ? { touch_device: true as const } : {}),
            });
            return await routeAnswer(answer, prompt, o);
          } catch (error) {
            setStatus('idle');
            warnLeftOutImages(bodyOf(error), agentT);
            const refusal = safetyRefusal(error);
            if (refusal) setBlocked(refusal.message || '');
            else showApiErrorToast(error);
            return false;
          }
        }
        setStatus('submitting');
        const state = studioHandoff(prompt, {
          runMode: o.runMode,
          styleReferenceUrls: o.styleRefs,
          omniReferenceUrl: o.omniRef,
          assetIds: o.assetIds,
          tier: o.tier,
        });
        navigate('/studio', { state });
        return true;
      } finally {
        running.current = false;
      }
    },
    [agentT, availability.available, navigate, routeAnswer, startPlan],
  );

  return { status, setStatus, guide, dismissGuide: () => (setGuide(null), setStatus('idle')), blocked, submit, availability };
}
