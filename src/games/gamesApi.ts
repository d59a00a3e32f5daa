// Reads and writes of the user's own games.
import { api, apiPath, payloadShape, seg } from '../lib/api';
import { statusOf } from '../lib/api/errors';
import { reportError } from '../lib/errorReporting';
import type { GameCounts, GameListPage, GameOverview, GameRow, HomeSummary, ListFilter } from './types';

const isObj = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

export class BadHomePayloadError extends Error {
  constructor(readonly shape: string) {
    super(`me/home payload is not Home's: ${shape}`);
    this.name = 'BadHomePayloadError';
  }
}

/** Checks the home summary's shape; a wrong one is reported and fails the read. */
export function readHome(value: unknown): HomeSummary {
  if (
    isObj(value) &&
    typeof value.state === 'string' &&
    Array.isArray(value.continue_playing) &&
    Array.isArray(value.games) &&
    Array.isArray(value.building)
  ) {
    return value as unknown as HomeSummary;
  }
  const error = new BadHomePayloadError(payloadShape(value));
  reportError(error, {
    tags: { me_home: 'bad-payload' },
    fingerprint: ['me-home-bad-payload'],
    extra: { keys: isObj(value) ? Object.keys(value).slice(0, 30) : [] },
  });
  throw error;
}

export async function fetchHome(): Promise<HomeSummary> {
  return readHome(await api.get('/me/home/'));
}

export function readCounts(value: unknown): GameCounts {
  const v = isObj(value) ? value : {};
  const n = (k: string) => (typeof v[k] === 'number' && Number.isFinite(v[k]) ? (v[k] as number) : 0);
  return { all: n('all'), live: n('live'), drafts: n('drafts'), private: n('private'), plans: n('plans'), archived: n('archived') };
}

export async function fetchCounts(): Promise<GameCounts> {
  return readCounts(await api.get('/me/games/counts/'));
}

export async function fetchListPage(filter: ListFilter, q: string, cursor: string | null, limit: number): Promise<GameListPage> {
  const params: Record<string, string | number> = { filter, limit };
  if (q) params.q = q;
  if (cursor) params.cursor = cursor;
  const body = await api.get<Partial<GameListPage>>('/me/games/', { params });
  return {
    kind: typeof body?.kind === 'string' ? body.kind : 'games',
    results: Array.isArray(body?.results) ? (body.results as GameRow[]) : [],
    next: typeof body?.next === 'string' && body.next !== '' ? body.next : null,
  };
}

export async function fetchOverview(gameId: number): Promise<GameOverview> {
  return api.get<GameOverview>(apiPath`/me/games/${seg.id(gameId)}/overview/`);
}

export async function publishGame(gameId: number, notes?: string): Promise<unknown> {
  return api.post(apiPath`/games/${seg.id(gameId)}/releases/`, notes ? { notes } : {});
}

export async function archiveGame(gameId: number, archived: boolean): Promise<unknown> {
  return archived ? api.post(apiPath`/me/games/${seg.id(gameId)}/archive/`) : api.post(apiPath`/me/games/${seg.id(gameId)}/unarchive/`);
}

export interface CommentsPage {
  results: unknown[];
  next: string | null;
}

/** Stands for the 404 a server without the comments path gave once: asked no more this page's life. */
export class CommentsPathMissingError extends Error {
  readonly response = { status: 404 };
  constructor() {
    super('comments path missing');
    this.name = 'CommentsPathMissingError';
  }
}

let commentsPathMissing = false;

export async function fetchLatestComments(limit: number): Promise<CommentsPage> {
  if (commentsPathMissing) throw new CommentsPathMissingError();
  try {
    const body = await api.get<unknown>('/me/comments/', { params: { unanswered: 1, limit } });
    return {
      results: isObj(body) && Array.isArray(body.results) ? body.results : [],
      next: isObj(body) && typeof body.next === 'string' ? body.next : null,
    };
  } catch (error) {
    if (statusOf(error) === 404) commentsPathMissing = true;
    throw error;
  }
}

/** For tests: a new page life. */
export function resetCommentsPath(): void {
  commentsPathMissing = false;
}
