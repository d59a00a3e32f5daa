// The studio page's texts: a key of the studio namespace with its English text beside it.
import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';
import { englishAgentT, type AgentT } from '../agent/texts';

export type StudioText = (key: string, english: string, vars?: Record<string, unknown>) => string;

const fill = (text: string, vars?: Record<string, unknown>) => text.replace(/\{\{(\w+)\}\}/g, (_, k: string) => String(vars?.[k] ?? ''));

export function useStudioText(): StudioText {
  const { t, ready } = useTranslation('studio', { useSuspense: false });
  return useCallback<StudioText>(
    (key, english, vars) => (ready ? t(key, { ...vars, defaultValue: english }) : fill(english, vars)),
    [t, ready],
  );
}

/** The agent's texts (offer lines and run words) in the studio namespace. */
export function useAgentText(): AgentT {
  const { t, ready } = useTranslation('studio', { useSuspense: false });
  return useCallback<AgentT>(
    (key, vars) => {
      const base = key.replace(/_(one|other)$/, '');
      if (!ready) return englishAgentT(key, vars);
      const plural = base !== key && vars?.count !== undefined;
      return t(plural ? base : key, { ...vars, defaultValue: englishAgentT(key, vars) });
    },
    [t, ready],
  );
}
