// How many play a game now: the chat socket's live count when it has one, else the
// playing-now endpoint (every 30 s), else the record's own figure.
import { useQuery } from '@tanstack/react-query';
import { api, apiPath } from '../lib/api';

export const PLAYING_NOW_REFETCH_MS = 30_000;
export const PLAYING_NOW_FRESH_MS = 25_000;

/** The count to show: the first known of live, polled and recorded; 0 otherwise. */
export function playingNowOf(
  live: number | null | undefined,
  polled: number | null | undefined,
  recorded: number | null | undefined,
): number {
  for (const n of [live, polled, recorded]) {
    if (typeof n === 'number' && Number.isFinite(n) && n >= 0) return Math.floor(n);
  }
  return 0;
}

/** Counts are shown only from 2 upward. */
export const showsPlayingNow = (count: number): boolean => count >= 2;

export function usePlayingNow(
  publicId: string | null | undefined,
  recorded: number | null | undefined,
  live: number | null = null,
): number {
  const query = useQuery({
    queryKey: ['play-playing-now', publicId ?? null],
    queryFn: async () => {
      const answer = await api.get<Record<string, unknown>>(apiPath`/play/playing-now/`, { params: { ids: publicId } });
      const n = answer?.[publicId as string];
      return typeof n === 'number' ? n : null;
    },
    enabled: Boolean(publicId) && live === null,
    refetchInterval: PLAYING_NOW_REFETCH_MS,
    staleTime: PLAYING_NOW_FRESH_MS,
    retry: false,
  });
  return playingNowOf(live, query.data, recorded);
}
