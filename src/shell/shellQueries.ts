// The shell's own data: unread counts, the rail's recent games and the site banner.
import { useQuery } from '@tanstack/react-query';
import { isAxiosError } from 'axios';
import { api } from '../lib/api';
import { isLiveStatus, type SocketStatus } from './socket/userSocket';
import { parseUnread, type UnreadCounts } from './socket/unread';
import { UNREAD_KEY } from './socket/applyEvents';
import { useSignedInStore } from './socket/signedInEvents';

const is404 = (e: unknown) => isAxiosError(e) && e.response?.status === 404;

/** How often the lists poll: only while the user socket is not live. */
export function shellRefetchIntervals(status: SocketStatus): { unread: number | false; railGames: number | false } {
  const live = isLiveStatus(status);
  return { unread: live ? false : 60_000, railGames: status === 'open' ? false : 30_000 };
}

let unreadFallback = false;
let gamesFallback = false;

/** For tests: forget which endpoints answered 404. */
export function resetShellFallbacks(): void {
  unreadFallback = false;
  gamesFallback = false;
}

export async function fetchUnreadCounts(): Promise<UnreadCounts | null> {
  if (!unreadFallback) {
    try {
      return parseUnread(await api.get('/activity/unread/'));
    } catch (e) {
      if (!is404(e)) throw e;
      unreadFallback = true;
    }
  }
  const answer = await api.get<{ count?: unknown }>('/notifications/unread-count/');
  const count = typeof answer?.count === 'number' ? answer.count : 0;
  return { total: count, ai: 0, players: 0, chats: 0 };
}

export function useUnreadCounts() {
  const status = useSignedInStore((s) => s.socketStatus);
  return useQuery({
    queryKey: UNREAD_KEY,
    queryFn: fetchUnreadCounts,
    refetchInterval: shellRefetchIntervals(status).unread,
    refetchOnWindowFocus: true,
    staleTime: 20_000,
    retry: false,
  });
}

export type RailGameStatus = 'building' | 'needs_you' | 'live' | null;

export interface RailGame {
  id: string;
  name: string;
  image: string | null;
  status: RailGameStatus;
  editedAt: string | null;
}

type Raw = Record<string, unknown>;
const text = (v: unknown) => (typeof v === 'string' ? v : '');
/** Server pictures are shown only from https or our own origin. */
export const usableImage = (v: unknown) => (typeof v === 'string' && /^(https:\/\/|\/)/i.test(v) ? v : null);

export function railStatus(g: Raw, fallbackList: boolean): RailGameStatus {
  const run = text(g.run_state ?? g.status);
  if (fallbackList) {
    if (run === 'processing' || run === 'pending') return 'building';
    if (run === 'awaiting_input' || run === 'awaiting_approval' || run === 'failed') return 'needs_you';
  } else {
    if (run === 'building' || run === 'queued') return 'building';
    if (['needs_input', 'plan_ready', 'failed', 'paused'].includes(run)) return 'needs_you';
  }
  return g.is_published === true || g.published === true || run === 'published' ? 'live' : null;
}

export function toRailGame(g: Raw, fallbackList: boolean): RailGame {
  const posters = Array.isArray(g.posters) ? g.posters : [];
  const image = [g.icon, g.engine_app_icon, ...posters, g.cover].map(usableImage).find(Boolean) ?? null;
  return {
    id: String(g.id),
    name: text(g.name ?? g.title),
    image,
    status: railStatus(g, fallbackList),
    editedAt: text(g.updated_at ?? g.edited_at) || null,
  };
}

export async function fetchRailGames(): Promise<RailGame[]> {
  if (!gamesFallback) {
    try {
      const answer = await api.get<{ results?: Raw[] }>('/me/games/', { params: { filter: 'all', limit: 5 } });
      return (answer?.results ?? []).slice(0, 5).map((g) => toRailGame(g, false));
    } catch (e) {
      if (!is404(e)) throw e;
      gamesFallback = true;
    }
  }
  const answer = await api.get<{ results?: Raw[] }>('/games/', { params: { ordering: '-updated_at' } });
  return (answer?.results ?? []).slice(0, 5).map((g) => toRailGame(g, true));
}

export function useRailGames() {
  const status = useSignedInStore((s) => s.socketStatus);
  return useQuery({
    queryKey: ['games', 'shell-rail'],
    queryFn: fetchRailGames,
    refetchInterval: shellRefetchIntervals(status).railGames,
    staleTime: 30_000,
  });
}

/** The game open in the studio goes first, with its newer name, image and status. */
export function withCurrentGame(games: RailGame[], current: RailGame | null): RailGame[] {
  if (!current) return games;
  const rest = games.filter((g) => g.id !== current.id);
  const old = games.find((g) => g.id === current.id);
  return [{ ...old, ...current, name: current.name || old?.name || '' }, ...rest].slice(0, 5);
}

export const BANNER_COLORS = [
  'foreground',
  'secondary',
  'blueSecondary',
  'redSecondary',
  'greenSecondary',
  'blue',
  'red',
  'green',
] as const;
export type BannerColor = (typeof BANNER_COLORS)[number];

export interface SiteBanner {
  text: string;
  color: BannerColor;
}

/** A banner is shown only when visible with a non-empty text; unknown colours are "foreground". */
export function readSiteBanner(value: unknown): SiteBanner | null {
  if (!value || typeof value !== 'object') return null;
  const b = value as Raw;
  if (b.visible !== true || typeof b.text !== 'string' || b.text.trim() === '') return null;
  const color = (BANNER_COLORS as readonly string[]).includes(b.color as string) ? (b.color as BannerColor) : 'foreground';
  return { text: b.text, color };
}

export function useSiteBanner(userBanner: unknown, signedIn: boolean) {
  return useQuery({
    queryKey: ['site-banner'],
    queryFn: async () => (await api.get<unknown>('/users/site-banner/')) ?? null,
    enabled: signedIn,
    refetchInterval: 60_000,
    // The user record's banner stands until the first refresh; without one, fetch at once.
    initialData: userBanner === undefined ? undefined : userBanner,
    staleTime: userBanner === undefined ? 0 : 60_000,
  });
}
