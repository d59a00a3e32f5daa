// The title of an activity row from its kind, game and actors; the server's own title
// when a part it needs is missing.
import { actorName, type ActivityItem, type Actor } from './rules';

export type Plural = (base: string, count: number, vars?: Record<string, string | number>) => string;
export type Say = (key: string, vars?: Record<string, string | number>) => string;

const SIMPLE: Record<string, string> = {
  ai_needs_input: 'kinds.needsInput',
  ai_plan_ready: 'kinds.planReady',
  ai_build_finished: 'kinds.buildFinished',
  ai_build_failed: 'kinds.buildFailed',
  game_live: 'kinds.gameLive',
};

const WITH_ACTOR: Record<string, string> = {
  game_comment: 'kinds.comment',
  comment_reply: 'kinds.reply',
  org_share_join: 'kinds.orgJoin',
};

export function rowTitle(
  item: ActivityItem,
  say: Say,
  plural: Plural,
  nameOf: (a: Actor | undefined) => string | null = actorName,
): string {
  const game = item.game?.name;
  const who = nameOf(item.actors?.[0]);
  const count = Math.max(1, Math.round(item.count ?? 1));
  const fallback = item.title ?? '';
  if (item.kind === 'weekly_summary') return say('kinds.weekly');
  if (item.kind === 'new_follower') {
    if (!who) return fallback;
    return count > 1 ? plural('kinds.followerMany', count - 1, { who }) : say('kinds.follower', { who });
  }
  if (!game) return fallback;
  if (SIMPLE[item.kind]) return say(SIMPLE[item.kind], { game });
  if (item.kind === 'chat_message') return plural('kinds.chat', count, { game });
  if (item.kind === 'returning_player') return plural('kinds.returning', count, { game });
  if (item.kind === 'new_player') {
    if (count > 1) return plural('kinds.newPlayers', count, { game });
    return who ? say('kinds.newPlayer', { who, game }) : fallback;
  }
  if (!who) return fallback;
  if (item.kind === 'game_favorite')
    return count > 1 ? plural('kinds.favoriteMany', count - 1, { who, game }) : say('kinds.favorite', { who, game });
  if (item.kind === 'creator_game_live')
    return count > 1 ? plural('kinds.creatorLiveMany', count, { who }) : say('kinds.creatorLive', { who, game });
  if (WITH_ACTOR[item.kind]) return say(WITH_ACTOR[item.kind], { who, game });
  return fallback;
}

const DEVICES: Record<string, string> = {
  mobile: 'device.phone',
  phone: 'device.phone',
  tablet: 'device.tablet',
  desktop: 'device.computer',
};

/** A country code named in the interface language; XX, ZZ and codes the platform does not know drop out. */
export function countryName(code: unknown, language: string): string | null {
  if (typeof code !== 'string' || !/^[A-Za-z]{2}$/.test(code) || /^(xx|zz)$/i.test(code)) return null;
  try {
    const name = new Intl.DisplayNames([language, 'en'], { type: 'region', fallback: 'none' }).of(code.toUpperCase());
    return name && name.toUpperCase() !== code.toUpperCase() ? name : null;
  } catch {
    return null;
  }
}

/**
 * The name of an actor: a person's display name or user name; an anonymous player or
 * guest by device and country when the item says them, else by its label (English) or
 * the plain word (other languages).
 */
export function actorLabel(actor: Actor | undefined, language: string, say: Say): string | null {
  if (!actor?.anonymous) return actorName(actor);
  const kind = /^a player/i.test(actor.anonymous.trim()) ? 'player' : 'guest';
  if (actor.device === undefined && actor.country === undefined)
    return language === 'en' || language.startsWith('en-') ? actor.anonymous : say(`actor.${kind}`);
  const deviceKey = actor.device ? DEVICES[actor.device] : undefined;
  const device = deviceKey ? say(deviceKey) : null;
  const country = countryName(actor.country, language);
  if (device && country) return say(`actor.${kind}OnIn`, { device, country });
  if (device) return say(`actor.${kind}On`, { device });
  if (country) return say(`actor.${kind}In`, { country });
  return say(`actor.${kind}`);
}

export const FAILURE_CODES = [
  'interrupted',
  'at_capacity',
  'high_demand',
  'upstream_stall',
  'stalled',
  'session_reset',
  'storage_unavailable',
  'not_built',
  'internal',
];

/** A failed build's body: our wording of a known failure when the server's body is empty or only repeats its reason. */
export function failedBuildBody(item: Pick<ActivityItem, 'body' | 'data'>, say: Say): string {
  const code = item.data?.error_code;
  const reason = item.data?.reason;
  const body = item.body ?? '';
  const repeats = body.trim() === '' || (typeof reason === 'string' && reason !== '' && body.startsWith(reason));
  if (typeof code === 'string' && FAILURE_CODES.includes(code) && repeats) return `${say(`failure.${code}`)} ${say('failure.tail')}`;
  return body;
}
