// The link between the open game and its mirror folder, and the automatic linking that
// creates the folder when the studio opens a game.
import { useCallback, useEffect, useRef, useState } from 'react';
import { defaultWorkspaceDeps, errorText, type GameLink, type WorkspaceDeps } from './workspaceDeps';

export interface GameLinkState {
  isDesktop: boolean;
  record: GameLink | null;
  linked: boolean;
  loading: boolean;
  linking: boolean;
  error: string | null;
  refresh: () => Promise<void>;
  link: () => Promise<GameLink | null>;
  unlink: () => Promise<void>;
}

export function isStaleLink(record: GameLink | null, engineGameName: string | null | undefined): boolean {
  return record !== null && !!engineGameName && record.engine_game_name !== engineGameName;
}

export function useGameLink(
  { gameId, engineGameName }: { gameId: number | null; engineGameName: string | null },
  given?: WorkspaceDeps,
): GameLinkState {
  const [deps] = useState(() => given ?? defaultWorkspaceDeps());
  const [record, setRecord] = useState<GameLink | null>(null);
  const [loading, setLoading] = useState(deps.isDesktop);
  const [linking, setLinking] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const refresh = useCallback(async () => {
    if (!deps.isDesktop || gameId === null) {
      setRecord(null);
      setLoading(false);
      return;
    }
    setLoading(true);
    setError(null);
    try {
      setRecord((await deps.invoke<GameLink | null>('get_game_link', { gameId: String(gameId) })) ?? null);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setLoading(false);
    }
  }, [deps, gameId]);

  useEffect(() => void refresh(), [refresh]);

  const link = useCallback(async () => {
    if (!deps.isDesktop || gameId === null || !engineGameName) return null;
    setLinking(true);
    setError(null);
    try {
      const result = await deps.invoke<{ link: GameLink; created: boolean }>('link_game_to_folder', {
        gameId: String(gameId),
        engineGameName,
      });
      setRecord(result.link);
      deps.track('desktop_link_created', { game_id: gameId, source: 'workspace' });
      return result.link;
    } catch (e) {
      setError(errorText(e));
      return null;
    } finally {
      setLinking(false);
    }
  }, [deps, gameId, engineGameName]);

  const unlink = useCallback(async () => {
    try {
      await deps.invoke('unlink_game', { gameId: String(gameId) });
      setRecord(null);
    } catch (e) {
      setError(errorText(e));
    }
  }, [deps, gameId]);

  const stale = isStaleLink(record, engineGameName);
  return { isDesktop: deps.isDesktop, record, linked: record !== null && !stale, loading, linking, error, refresh, link, unlink };
}

/**
 * Links the open game once the root is known and the game is not linked (or its link is
 * stale); a failed link is not retried while the same game and staleness stay.
 */
export function useAutoLink(
  root: { root: string | null; loading: boolean; isDesktop: boolean },
  game: GameLinkState,
  gameId: number | null,
  engineGameName: string | null,
): void {
  const started = useRef<string | null>(null);
  const stale = isStaleLink(game.record, engineGameName);
  const mark = `${gameId}:${stale}`;
  if (started.current !== null && started.current !== mark) started.current = null;
  useEffect(() => {
    if (!root.isDesktop || root.loading || game.loading || !root.root || !engineGameName) return;
    if (game.linked || game.linking || started.current === mark) return;
    started.current = mark;
    void game.link();
  }, [root.isDesktop, root.loading, root.root, game, engineGameName, mark]);
}

/** Whether the sync provider may run: desktop needs a root and a fresh link. */
export function syncEnabledFor(
  root: { isDesktop: boolean; loading: boolean; root: string | null },
  game: GameLinkState,
  gameOpen: boolean,
): boolean {
  if (!root.isDesktop) return gameOpen;
  return gameOpen && !root.loading && !game.loading && root.root !== null && game.linked;
}
