// The settings pages' texts: a key of the game namespace with its English text beside it.
import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';

export type GameText = (key: string, english: string, vars?: Record<string, unknown>) => string;

const fill = (text: string, vars?: Record<string, unknown>) => text.replace(/\{\{(\w+)\}\}/g, (_, k: string) => String(vars?.[k] ?? ''));

export function useGameText(): GameText {
  const { t, ready } = useTranslation('game', { useSuspense: false });
  return useCallback<GameText>(
    (key, english, vars) => (ready ? t(key, { ...vars, defaultValue: english }) : fill(english, vars)),
    [t, ready],
  );
}
