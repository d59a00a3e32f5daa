// The open game's live artwork (GET /games/live-assets/{engine game name}/), never
// cached: the source of Canvas and of the asset gallery.
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { api, apiPath, seg } from '../../lib/api';
import { DEFAULT_ENGINE_ORIGIN } from '../agent/builds';
import { useStudioGame } from '../StudioProvider';
import { artItems, type LiveArtwork } from './canvasRules';

export function useLiveArtwork() {
  const { currentGame } = useStudioGame();
  const engineName = (currentGame?.engine_game_name as string | null | undefined) ?? null;
  const engineOrigin = (currentGame?.engine_play_url as string | null | undefined) || DEFAULT_ENGINE_ORIGIN;
  const live = useQuery({
    queryKey: ['canvas-assets-live', engineName],
    queryFn: () => api.get<LiveArtwork>(apiPath`/games/live-assets/${seg.name(engineName)}/`),
    enabled: !!engineName,
    gcTime: 0,
    staleTime: 0,
    refetchOnWindowFocus: false,
  });
  const items = useMemo(() => artItems(live.data ?? {}, engineOrigin), [live.data, engineOrigin]);
  const sizes = useMemo(() => {
    const all = [...(live.data?.models ?? []), ...(live.data?.images ?? []), ...(live.data?.audio ?? [])];
    return new Map(all.map((f) => [f.path, f.size_bytes ?? 0]));
  }, [live.data]);
  return { items, sizes, loading: live.isLoading, failed: live.isError, refetch: live.refetch };
}
