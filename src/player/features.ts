// The player's feature switches, fetched once per signed-in user.
import { useQuery } from '@tanstack/react-query';
import { useAuth } from '../auth/AuthProvider';
import { api, apiPath } from '../lib/api';

export interface PlayFeatures {
  playerShell: boolean;
  gameChat: boolean;
  ready: boolean;
}

export function usePlayFeatures(): PlayFeatures {
  const { user } = useAuth();
  const query = useQuery({
    queryKey: ['play-features', user?.id ?? null],
    queryFn: () => api.get<{ player_shell?: unknown; game_chat?: unknown }>(apiPath`/play/features/`),
    staleTime: 5 * 60 * 1000,
    retry: 1,
    placeholderData: (previous) => previous,
  });
  return {
    playerShell: query.data?.player_shell === true,
    gameChat: query.data?.game_chat === true,
    ready: query.isSuccess || query.isError,
  };
}
