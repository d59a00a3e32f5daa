// Rules that turn the user's games into what the pages offer: a row's action, the
// continue-building list, the first-player steps and the small readers of filters
// and route ids.
import { LIST_FILTERS, type GameRow, type ListFilter } from './types';

export type RowActionKind = 'answer' | 'approve' | 'retry' | 'continue' | 'open';
export type RowLabel = 'answer' | 'approvePlan' | 'tryAgain' | 'open';

export interface RowAction {
  kind: RowActionKind;
  href: string;
  urgent: boolean;
  label: RowLabel;
}

/** What a game's row offers, by its run state; `planId` is the plan behind the game when known. */
export function rowAction(game: Pick<GameRow, 'id' | 'run_state'>, planId?: number | null): RowAction {
  const studio = `/studio/${game.id}`;
  switch (game.run_state) {
    case 'needs_input':
      return { kind: 'answer', href: studio, urgent: true, label: 'answer' };
    case 'plan_ready':
      return { kind: 'approve', href: planId ? `/plan/${planId}/review` : studio, urgent: true, label: 'approvePlan' };
    case 'failed':
      return { kind: 'retry', href: studio, urgent: true, label: 'tryAgain' };
    case 'paused':
      return { kind: 'continue', href: studio, urgent: true, label: 'open' };
    case 'building':
    case 'queued':
      return { kind: 'open', href: studio, urgent: false, label: 'open' };
    default:
      return { kind: 'continue', href: studio, urgent: false, label: 'open' };
  }
}

export function showsPlayLink(game: GameRow): boolean {
  return !!game.play_url && !rowAction(game).urgent;
}

export function canShare(game: GameRow): boolean {
  return (!!game.store_url || !!game.play_url) && game.visibility !== 'draft';
}

const HOUR = 3_600_000;
const DAY = 24 * HOUR;

function ageMs(iso: string | null | undefined, now: number): number | null {
  if (!iso) return null;
  const t = Date.parse(iso);
  return Number.isNaN(t) ? null : now - t;
}

export function publishedRecently(game: GameRow, now = Date.now()): boolean {
  const age = ageMs(game.published_at, now);
  return game.visibility !== 'draft' && age !== null && age < 48 * HOUR;
}

/** Builds in progress and games edited this week, newest first, at most 5. */
export function continueBuilding(games: GameRow[], now = Date.now()): GameRow[] {
  const recent = (g: GameRow) => {
    const age = ageMs(g.edited_at, now);
    return age !== null && age < 7 * DAY;
  };
  const editedAt = (g: GameRow) => Date.parse(g.edited_at ?? '') || 0;
  return games
    .filter((g) => g.run_state !== 'idle' || recent(g))
    .sort((a, b) => editedAt(b) - editedAt(a))
    .slice(0, 5);
}

/** The game whose next milestone is shown: the first published one with a milestone, else the first with one. */
export function milestoneGame(games: GameRow[]): GameRow | null {
  return games.find((g) => g.visibility === 'published' && g.next_milestone) ?? games.find((g) => g.next_milestone) ?? null;
}

export type HeroPick = { kind: 'list'; games: GameRow[] } | { kind: 'one'; game: GameRow } | { kind: 'none' };

export function heroPick(building: GameRow[], games: GameRow[]): HeroPick {
  if (building.length >= 2) return { kind: 'list', games: building };
  const one = building[0] ?? games[0];
  return one ? { kind: 'one', game: one } : { kind: 'none' };
}

export interface FirstPlayerSteps {
  build: boolean;
  live: boolean;
  share: boolean;
  post: boolean;
}

const EARLY_MILESTONES = new Set(['make_first_build', 'make_live', 'make_share']);

export function firstPlayerSteps(games: GameRow[]): FirstPlayerSteps {
  return {
    build: games.some((g) => !!g.play_url),
    live: games.some((g) => g.visibility === 'published'),
    share: games.some((g) => g.visibility === 'published' && !!g.next_milestone && !EARLY_MILESTONES.has(g.next_milestone.key)),
    post: false,
  };
}

/** A list filter from the address: `company` and anything unknown read as `all`. */
export function normaliseFilter(value: string | null | undefined): ListFilter {
  return (LIST_FILTERS as readonly string[]).includes(value ?? '') ? (value as ListFilter) : 'all';
}

/** Where an old `/create?filter=…` address goes: the library, `company` becoming the team tab. */
export function libraryRedirect(search: string): string | null {
  const params = new URLSearchParams(search);
  if (!params.has('filter')) return null;
  const filter = params.get('filter');
  params.delete('filter');
  params.delete('scope');
  if (filter === 'company') params.set('tab', 'team');
  const q = params.toString();
  return `/library${q ? `?${q}` : ''}`;
}

/** A game or plan id from the address: digits only and a positive safe integer, else null. */
export function parseRouteId(value: string | null | undefined): number | null {
  if (typeof value !== 'string' || !/^[0-9]{1,16}$/.test(value)) return null;
  const n = Number(value);
  return Number.isSafeInteger(n) && n > 0 ? n : null;
}

export function collapseSpaces(text: string): string {
  return text.replace(/\s+/g, ' ').trim();
}

/** The reader's wording of a run-failure code, or null when there is none. */
export type RunErrorWording = (code: string) => string | null;

/**
 * A failed row with the studio's wording of its error code in place of the raw error.
 * An unknown code, or wording that says nothing new, keeps the raw text; an unchanged
 * row is the same object.
 */
export function localizeRunError<T extends Pick<GameRow, 'run_state' | 'run_detail'>>(row: T, wording: RunErrorWording): T {
  const detail = row.run_detail;
  if (row.run_state !== 'failed' || !detail || typeof detail.error_code !== 'string') return row;
  const text = wording(detail.error_code);
  if (!text || text === detail.error) return row;
  return { ...row, run_detail: { ...detail, error: text } };
}

/** Every row through `localizeRunError`; the same array when no row changed. */
export function localizeRunErrors<T extends Pick<GameRow, 'run_state' | 'run_detail'>>(rows: T[], wording: RunErrorWording): T[] {
  const out = rows.map((r) => localizeRunError(r, wording));
  return out.some((r, i) => r !== rows[i]) ? out : rows;
}
