// Live run-state changes applied to the cached games without a refetch. Rows whose
// fields do not change stay the same objects, and so do the pages and lists holding
// them, so nothing re-renders for an event that changed nothing.
import type { InfiniteData, QueryClient } from '@tanstack/react-query';
import { gameKeys } from './keys';
import type { GameListPage, GameOverview, GameRow, HomeSummary, RunDetail } from './types';

export interface GameEvent {
  game_id: number;
  run_state: string;
  run_detail?: RunDetail | null;
  /** Present only when the event carries the key. */
  run_mode?: string | null;
  hasRunMode?: boolean;
}

const ACTIVE_STATES = new Set(['building', 'queued', 'needs_input', 'plan_ready']);
const BUILDING_LIMIT = 5;

export function patchRow<T extends GameRow>(row: T, event: GameEvent): T {
  if (row.id !== event.game_id) return row;
  const idle = event.run_state === 'idle';
  const run_detail = idle ? null : (event.run_detail ?? null);
  const run_mode = idle ? null : event.hasRunMode ? (event.run_mode ?? null) : row.run_mode;
  if (row.run_state === event.run_state && row.run_detail === run_detail && row.run_mode === run_mode) return row;
  return { ...row, run_state: event.run_state, run_detail, run_mode };
}

/** Patches every row; gives the same array back when no row changed. */
export function patchRows<T extends GameRow>(rows: T[], event: GameEvent): T[] {
  let changed = false;
  const out = rows.map((row) => {
    const next = patchRow(row, event);
    if (next !== row) changed = true;
    return next;
  });
  return changed ? out : rows;
}

export function patchHome(home: HomeSummary, event: GameEvent, lookup: () => GameRow | null): HomeSummary {
  const games = patchRows(home.games, event);
  const active = ACTIVE_STATES.has(event.run_state);
  const listed = home.building.some((g) => g.id === event.game_id);
  let building = home.building;
  if (listed) {
    building = active ? patchRows(home.building, event) : home.building.filter((g) => g.id !== event.game_id);
  } else if (active) {
    const found = lookup();
    if (found) building = [patchRow(found, event), ...home.building].slice(0, BUILDING_LIMIT);
  }
  if (games === home.games && building === home.building) return home;
  return { ...home, games, building };
}

export function patchListPages(data: InfiniteData<GameListPage>, event: GameEvent): InfiniteData<GameListPage> {
  let changed = false;
  const pages = data.pages.map((page) => {
    if (page.kind === 'plans' || !Array.isArray(page.results)) return page;
    const results = patchRows(page.results, event);
    if (results === page.results) return page;
    changed = true;
    return { ...page, results };
  });
  return changed ? { ...data, pages } : data;
}

/** The row of a game in any cached home summary or list, as it stood before the event. */
function findCachedRow(client: QueryClient, gameId: number): GameRow | null {
  for (const [, home] of client.getQueriesData<HomeSummary>({ queryKey: gameKeys.home })) {
    const row = home?.games?.find((g) => g.id === gameId) ?? home?.building?.find((g) => g.id === gameId);
    if (row) return row;
  }
  for (const [, data] of client.getQueriesData<InfiniteData<GameListPage>>({ queryKey: gameKeys.lists })) {
    for (const page of data?.pages ?? []) {
      if (page.kind === 'plans') continue;
      const row = page.results?.find((g) => g.id === gameId);
      if (row) return row;
    }
  }
  return null;
}

export function applyGameEvent(client: QueryClient, event: GameEvent): void {
  const before = findCachedRow(client, event.game_id);
  client.setQueriesData<HomeSummary>({ queryKey: gameKeys.home }, (home) => (home ? patchHome(home, event, () => before) : home));
  client.setQueriesData<InfiniteData<GameListPage>>({ queryKey: gameKeys.lists }, (data) =>
    data?.pages ? patchListPages(data, event) : data,
  );
  client.setQueriesData<GameOverview>({ queryKey: gameKeys.overview(event.game_id) }, (overview) => {
    if (!overview?.game) return overview;
    const game = patchRow(overview.game, event);
    return game === overview.game ? overview : { ...overview, game };
  });
}

/** A milestone or celebration: the game's standing changed in ways only the server knows. */
export function refreshAfterMilestone(client: QueryClient, gameId: number | null): void {
  void client.invalidateQueries({ queryKey: gameKeys.home });
  void client.invalidateQueries({ queryKey: gameKeys.lists });
  if (gameId !== null) void client.invalidateQueries({ queryKey: gameKeys.overview(gameId) });
}
