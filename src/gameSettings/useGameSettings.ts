// The settings record of one game and the save every module goes through.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { fetchGameSettings, patchGame, settingsKey, type GameSettingsRecord } from './api';

export const REBUILD_POLL_MS = 8000;

export function useGameSettings(gameId: number) {
  return useQuery({
    queryKey: settingsKey(gameId),
    queryFn: () => fetchGameSettings(gameId),
    refetchInterval: (q) => (q.state.data?.appearance_rebuild_pending ? REBUILD_POLL_MS : false),
  });
}

/** A PATCH of the record that refreshes it (and the game lists when asked) on success. */
export function useSaveGame(gameId: number, { lists = false } = {}) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (fields: Record<string, unknown>) => patchGame(gameId, fields),
    onSuccess: async () => {
      await client.invalidateQueries({ queryKey: settingsKey(gameId) });
      if (lists) await client.invalidateQueries({ queryKey: ['games'] });
    },
  });
}

/** A success or failure line that clears itself after a while. */
export function useFlash(ms = 3000) {
  const [flash, setFlash] = useState<{ ok: boolean; text: string } | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const show = (ok: boolean, text: string) => {
    clearTimeout(timer.current);
    setFlash({ ok, text });
    if (ok) timer.current = setTimeout(() => setFlash(null), ms);
  };
  return [flash, show] as const;
}

export type { GameSettingsRecord };
