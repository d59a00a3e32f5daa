// The open game's live artwork (GET /games/live-assets/{engine game name}/), never
// cached: the source of Canvas and of the asset gallery.
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { api, apiPath, seg } from '../../lib/api';
import { engineOriginOf } from '../../player/playUrl';
import { useStudioGame } from '../StudioProvider';
import { artItems, type LiveArtwork } from './canvasRules';

export function useLiveArtwork() {
  const { currentGame } = useStudioGame();
  const engineName = (currentGame?.engine_game_name as string | null | undefined) ?? null;
  const engineOrigin = engineOriginOf(currentGame);
  const live = useQuery({
    queryKey: ['canvas-assets-live', engineName],
    queryFn: () => api.get<LiveArtwork>(apiPath`/games/live-assets/${seg.name(engineName)}/`),
    enabled: !!engineName,
    gcTime: 0,
    staleTime: 0,
    refetchOnWindowFocus: false,
  });
  const items = useMemo(() => artItems(live.data ?? {}, engineOrigin), [live.data, engineOrigin]);
  return { items, loading: live.isLoading, failed: live.isError, refetch: live.refetch };
}
