// The title of an activity row from its kind, game and actors; the server's own title
// when a part it needs is missing.
import { actorName, type ActivityItem } from './rules';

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

export function rowTitle(item: ActivityItem, say: Say, plural: Plural): string {
  const game = item.game?.name;
  const who = actorName(item.actors?.[0]);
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
