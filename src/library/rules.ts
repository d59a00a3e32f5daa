// Pure rules of the library and the saved page: a game card's status, the action a
// recently played row offers, the merging of cursor pages and the team tab's list.
import { cursorOf } from '../lib/api';
import type { GameRow } from '../games/types';

export interface CreatorGame extends GameRow {
  poster_url?: string | null;
  cover_url?: string | null;
  players_7d?: number | null;
  playing_now?: number | null;
  slug?: string | null;
  archived_at?: string | null;
}

export type CardKind = 'building' | 'queued' | 'needs_input' | 'plan_ready' | 'failed' | 'paused' | 'live' | 'private' | 'draft';

export interface CardStatus {
  kind: CardKind;
  playingNow: number;
  step?: number;
  steps?: number;
  /** 0..1 while building, when known. */
  progress?: number;
}

const RUN_KINDS = new Set(['building', 'queued', 'needs_input', 'plan_ready', 'failed', 'paused']);

const positive = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.round(v) : undefined);

/** A build's progress as a fraction: percentages above 1 are divided by 100, then clamped. */
export function buildProgress(detail: Record<string, unknown> | null | undefined): { step?: number; steps?: number; progress?: number } {
  const step = positive(detail?.step);
  const steps = positive(detail?.steps);
  const raw = detail?.progress;
  let progress: number | undefined;
  if (typeof raw === 'number' && Number.isFinite(raw)) progress = Math.min(1, Math.max(0, raw > 1 ? raw / 100 : raw));
  else if (step !== undefined && steps !== undefined && steps >= step) progress = step / steps;
  return { step, steps, progress };
}

export function cardStatus(game: CreatorGame): CardStatus {
  const state = String(game.run_state ?? '');
  const declined = state === 'failed' && game.run_detail?.error_code === 'declined';
  if (RUN_KINDS.has(state) && !declined) {
    const kind = state as CardKind;
    return kind === 'building' ? { kind, playingNow: 0, ...buildProgress(game.run_detail) } : { kind, playingNow: 0 };
  }
  if (game.visibility === 'published') {
    const now = typeof game.playing_now === 'number' && Number.isFinite(game.playing_now) ? Math.max(0, Math.round(game.playing_now)) : 0;
    return { kind: 'live', playingNow: now };
  }
  return { kind: game.visibility === 'private' ? 'private' : 'draft', playingNow: 0 };
}

/** The cursor of the next page from a `next` value: a full address's `cursor`, or the value itself. */
export function nextCursor(next: unknown): string | null {
  return typeof next === 'string' && next !== '' ? cursorOf(next) : null;
}

/** Pages of one list merged in order, each id once (a row that moved between pages stays where it was first seen). */
export function mergePages<T>(pages: readonly { results: readonly T[] }[], idOf: (row: T) => unknown): T[] {
  const seen = new Set<unknown>();
  const out: T[] = [];
  for (const page of pages) {
    for (const row of page.results) {
      const id = idOf(row);
      if (seen.has(id)) continue;
      seen.add(id);
      out.push(row);
    }
  }
  return out;
}

export type RecentAction = 'join' | 'play' | 'continue';

const WEEK_MS = 7 * 24 * 3600 * 1000;

/** What a recently played row offers: join a live room, play an update, or pick up where the user was. */
export function recentAction(
  row: { last_played_at?: string | null; updated_since_last_play?: boolean; playing_now?: number | null },
  liveQualifies: boolean,
  now = Date.now(),
): RecentAction {
  if (liveQualifies) return 'join';
  if (row.updated_since_last_play) return 'play';
  const played = Date.parse(row.last_played_at ?? '');
  return Number.isFinite(played) && now - played < WEEK_MS ? 'continue' : 'play';
}

/** A live count worth showing on a row: at least two people, so a lone player is not announced. */
export function liveCountQualifies(count: unknown): boolean {
  return typeof count === 'number' && Number.isFinite(count) && count >= 2;
}

export interface TeamGame {
  id: number;
  name: string;
  owner?: { id?: number; name?: string; username?: string } | null;
  user?: string | null;
  play_count: unknown;
  created_at?: string | null;
  organization_sharing?: string | null;
  platform_tier?: string | null;
  visibility?: string | null;
  slug?: string | null;
  play_url?: string | null;
  cover_url?: string | null;
}

export class InvalidTeamLibraryError extends Error {
  constructor() {
    super('team library answer has a play count that is not a number');
    this.name = 'InvalidTeamLibraryError';
  }
}

/** The team tab's games: shared with the organization, not the viewer's own, in the chosen order. */
export function teamGames(games: readonly TeamGame[], viewer: { id: number; username: string }, sort: 'plays' | 'newest'): TeamGame[] {
  if (games.some((g) => typeof g.play_count !== 'number' || !Number.isFinite(g.play_count))) throw new InvalidTeamLibraryError();
  const shown = games.filter(
    (g) => g.organization_sharing === 'organization' && g.owner?.id !== viewer.id && (g.owner?.username ?? g.user) !== viewer.username,
  );
  const time = (g: TeamGame) => Date.parse(g.created_at ?? '') || 0;
  return [...shown].sort((a, b) => (sort === 'plays' ? (b.play_count as number) - (a.play_count as number) : 0) || time(b) - time(a));
}

/** The distinct creators of the team games, sorted, for the "Made by" select. */
export function teamCreators(games: readonly TeamGame[]): string[] {
  const names = new Set<string>();
  for (const g of games) {
    const name = g.owner?.username ?? g.user;
    if (name) names.add(name);
  }
  return [...names].sort((a, b) => a.localeCompare(b));
}

/** Pinned ids after pinning (added at the end) or unpinning; never more than six are sent. */
export const MAX_PINNED = 6;
export function pinnedAfter(current: readonly number[], id: number, pin: boolean): number[] {
  const rest = current.filter((g) => g !== id);
  return (pin ? [...rest, id] : rest).slice(0, MAX_PINNED);
}

/** Whether the library should send the user to create their first game instead. */
export function libraryIsEmpty(counts: { all: number; plans: number; archived: number } | undefined, inOrganization: boolean): boolean {
  return !!counts && counts.all === 0 && counts.plans === 0 && counts.archived === 0 && !inOrganization;
}

/** The address a game card or row opens for playing: the store page of a slugged game without a public id, else its play address. */
export function playAddress(game: { slug?: string | null; public_id?: unknown; play_url?: string | null; id: number }): string {
  if (!game.public_id && game.slug) return `/game/${encodeURIComponent(game.slug)}`;
  return typeof game.play_url === 'string' && game.play_url.startsWith('/') ? game.play_url : `/play/${game.id}`;
}
