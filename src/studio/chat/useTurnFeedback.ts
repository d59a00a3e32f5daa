// Reads and writes a game's turn feedback through the query cache: each change is shown
// at once and rolled back when its request fails (unless a newer one replaced it).
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { useAuth } from '../../auth/AuthProvider';
import { apiPath, seg } from '../../lib/api/apiPath';
import { IS_DESKTOP_SHELL } from '../../lib/desktop/flag';
import { entryFor, rollback, withEntry, type FeedbackEntry, type TurnKind } from './feedback';

const FRESH_MS = 5 * 60_000;
export const feedbackKey = (gameId: number) => ['turn-feedback', gameId] as const;

export interface FeedbackContext {
  source: string;
  finishedAt?: string | null;
  /** The build rating ask's step ("shown"), stored with the entry. */
  ask?: string;
}

export function useTurnFeedback(gameId: number) {
  const { api } = useAuth();
  const client = useQueryClient();
  const key = feedbackKey(gameId);
  const { data } = useQuery({
    queryKey: key,
    queryFn: async () => (await api.get<{ feedback?: FeedbackEntry[] }>(apiPath`/games/${seg.id(gameId)}/turn-feedback/`)).feedback ?? [],
    staleTime: FRESH_MS,
  });
  const list = data ?? [];

  const save = useCallback(
    async (entry: FeedbackEntry, turnKind: TurnKind, context: FeedbackContext) => {
      const before = entryFor(client.getQueryData<FeedbackEntry[]>(key) ?? [], entry.session_id);
      client.setQueryData<FeedbackEntry[]>(key, (held) => withEntry(held ?? [], entry));
      const finished = context.finishedAt ? Date.parse(context.finishedAt) : NaN;
      try {
        await api.post(apiPath`/games/${seg.id(gameId)}/turn-feedback/`, {
          session_id: entry.session_id,
          rating: entry.rating,
          reason_codes: entry.reason_codes,
          comment: entry.comment,
          ...(context.ask ? { ask: context.ask } : {}),
          turn_kind: turnKind,
          context: {
            platform: IS_DESKTOP_SHELL ? 'desktop' : 'web',
            source: context.source,
            seconds_since_finish: Number.isFinite(finished) ? Math.max(0, Math.round((Date.now() - finished) / 1000)) : null,
          },
        });
        return true;
      } catch {
        client.setQueryData<FeedbackEntry[]>(key, (held) => rollback(held ?? [], entry, before));
        return false;
      }
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [api, client, gameId],
  );

  return { list, loaded: data !== undefined, entry: (sessionId: string) => entryFor(list, sessionId), save };
}
