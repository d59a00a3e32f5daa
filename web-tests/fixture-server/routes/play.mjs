// Playing games: public game records, the player's feature switches, play sessions
// (signed in and guest) and the play records (start, heartbeats, gameplay events).
// Beacons arrive as text bodies; they are parsed here the way the API server does.
import { fail } from '../fixture.mjs';
import { studioGameFields } from '../studioModel.mjs';

const parse = (body) => {
  if (typeof body !== 'string') return body ?? {};
  try {
    return JSON.parse(body);
  } catch {
    fail(400, { detail: 'Malformed body.' });
  }
};

/** The viewer's own side of a record: whether they favourited it. */
const forViewer = (ctx, game) =>
  ctx.user ? { ...game, is_favorited: ctx.model.playSocial.favorites.has(`${ctx.user.id}:${game.id}`) } : game;

/**
 * The record of a game of the studio's own list. A game that is not public yet answers
 * only to whoever may play it: its owner and the users its access lists (`players`, user
 * ids). Everyone else gets the same 404 as a game that does not exist.
 */
function studioRecord(ctx, game) {
  const user = ctx.user;
  const mayPlay = game.is_public === true || (user && (game.owner_id === user.id || (game.players ?? []).includes(user.id)));
  if (!mayPlay) return null;
  const owner = ctx.model.users.find((u) => u.id === game.owner_id);
  const studio = studioGameFields(ctx.model.studio, game);
  return {
    id: game.id,
    public_id: game.public_id ?? null,
    slug: game.slug ?? null,
    is_public: game.is_public === true,
    visibility: game.visibility ?? (game.is_public ? 'published' : 'draft'),
    name: game.title,
    user: owner?.username ?? null,
    download_url: studio.download_url ?? null,
    engine_game_name: studio.engine_game_name,
    platform_tier: studio.platform_tier,
    status: studio.status,
    chat_enabled: false,
    organization: null,
    comment_count: 0,
    favorite_count: 0,
    is_favorited: false,
  };
}

/** The record a play page reads by id or public id: a public game, or one the signed-in user may play. */
export function playableRecord(ctx, ref) {
  const numeric = /^[0-9]+$/.test(ref);
  const listed = ctx.model.publicGames.find((g) => (numeric ? g.id === Number(ref) : g.public_id === ref));
  if (listed) return listed;
  const game = ctx.model.games.find((g) => (numeric ? g.id === Number(ref) : g.public_id != null && g.public_id === ref));
  return game ? studioRecord(ctx, game) : null;
}

function slugRecord(ctx, slug) {
  const listed = ctx.model.publicGames.find((g) => g.slug === slug || (g.old_slugs ?? []).includes(slug));
  if (listed) return listed;
  const game = ctx.model.games.find((g) => g.slug === slug && g.is_public === true);
  return game ? studioRecord(ctx, game) : null;
}

function publicRecord(ctx, ref) {
  const game = playableRecord(ctx, ref);
  if (!game) fail(404, { error: 'Game not found', may_require_sign_in: false });
  return { ...forViewer(ctx, game), resolved_via_legacy_numeric_id: /^[0-9]+$/.test(ref) };
}

function playOf(ctx, body) {
  const play = ctx.model.plays.find((p) => p.game_id === Number(ctx.params.id) && p.tokens.includes(body?.play_token));
  if (!play) fail(400, { detail: 'Unknown play token.' });
  return play;
}

export default function registerPlay({ add, model }) {
  add('GET', '/api/games/public/slug/:slug/', (ctx) => {
    const game = slugRecord(ctx, ctx.params.slug);
    if (!game) fail(404, { error: 'Game not found', may_require_sign_in: false });
    return { ...forViewer(ctx, game), resolved_via_legacy_numeric_id: false };
  });

  add('GET', '/api/games/public/:ref/', (ctx) => publicRecord(ctx, ctx.params.ref));

  add('GET', '/api/play/features/', () => ({ ...model.playFeatures }));

  add('POST', '/api/play/session/', (ctx) => {
    const user = ctx.requireUser();
    const game = playableRecord(ctx, String(Number(ctx.body?.game_id)));
    if (!game) fail(404);
    const n = ctx.model.playSessions.length + 1;
    const session = {
      play_game_id: game.public_id,
      game_id: game.id,
      save_endpoint: `${ctx.headers.host ? `http://${ctx.headers.host}` : ''}/api/play/save/`,
      token: `session-${n}`,
      save_token: `save-${n}`,
      player: { korvel_user_id: user.id, display_name: user.username, is_guest: false },
      vanity_address: game.vanity_url ?? null,
      ads_enabled: false,
      ad_formats: [],
      ad_min_interval_ms: null,
    };
    ctx.model.playSessions.push({ kind: 'signedIn', body: ctx.body, session });
    return session;
  });

  add('POST', '/api/play/guest-session/', (ctx) => {
    const game = playableRecord(ctx, String(Number(ctx.body?.game_id)));
    if (!game) fail(404);
    const deviceId = ctx.body?.device_id;
    if (typeof deviceId !== 'string' || deviceId === '') fail(400, { device_id: ['This field is required.'] });
    const n = ctx.model.playSessions.length + 1;
    const session = {
      token: `guest-${n}`,
      endpoint: `http://${ctx.headers.host ?? '127.0.0.1'}/api/play/guest-save/`,
      play_game_id: game.public_id,
      player: { id: `g-${deviceId.slice(0, 8)}`, display_name: 'Guest' },
      multiplayer: false,
    };
    ctx.model.playSessions.push({ kind: 'guest', body: ctx.body, session });
    return session;
  });

  add('POST', '/api/games/:id/play/start/', (ctx) => {
    if (!/^[0-9]+$/.test(ctx.params.id)) fail(404);
    const n = ctx.model.plays.length + 1;
    const play = { play_id: n, game_id: Number(ctx.params.id), tokens: [`play-${n}`], start: parse(ctx.body), heartbeats: [], events: [] };
    ctx.model.plays.push(play);
    return { play_token: play.tokens[0], play_id: n };
  });

  add('POST', '/api/games/:id/play/heartbeat/', (ctx) => {
    const body = parse(ctx.body);
    const play = playOf(ctx, body);
    play.heartbeats.push({ ...body, content_type: ctx.headers['content-type'] ?? null });
    return {};
  });

  add('POST', '/api/games/:id/play/events/', (ctx) => {
    const body = parse(ctx.body);
    const play = playOf(ctx, body);
    if (!Array.isArray(body.events) || body.events.length > 100) fail(400, { detail: 'At most 100 events.' });
    play.events.push(body.events);
    return {};
  });

  // The social side of a played game: favourites, the creator's profile and follows,
  // reports, and how many play each game now.
  add('POST', '/api/games/:id/favorite/', (ctx) => {
    const user = ctx.requireUser();
    const game = ctx.model.publicGames.find((g) => g.id === Number(ctx.params.id));
    if (!game) fail(404);
    const key = `${user.id}:${game.id}`;
    const { favorites } = ctx.model.playSocial;
    const was = favorites.has(key);
    if (was) favorites.delete(key);
    else favorites.add(key);
    game.favorite_count = Math.max(0, (game.favorite_count ?? 0) + (was ? -1 : 1));
    return { is_favorited: !was, favorite_count: game.favorite_count };
  });

  // A person's profile is served with the other profile reads (routes/social.mjs).
  add('POST', '/api/games/users/:username/follow/', (ctx) => {
    const viewer = ctx.requireUser();
    const key = `${viewer.id}:${ctx.params.username}`;
    const { follows } = ctx.model.playSocial;
    if (follows.has(key)) follows.delete(key);
    else follows.add(key);
    return { is_following: follows.has(key) };
  });

  add('POST', '/api/play/games/:publicId/report/', (ctx) => {
    const user = ctx.requireUser();
    if (!ctx.model.publicGames.some((g) => g.public_id === ctx.params.publicId)) fail(404);
    const reason = ctx.body?.reason;
    if (typeof reason !== 'string' || reason === '') fail(400, { reason: ['This field is required.'] });
    ctx.model.playSocial.reports.push({ user: user.id, public_id: ctx.params.publicId, reason, details: ctx.body?.details ?? null });
    return { ok: true };
  });

  // Problem reports from the player's "Something's wrong"; the same report id counts once.
  add('POST', '/api/reports/', (ctx) => {
    const body = ctx.body ?? {};
    if (typeof body.report_id !== 'string' || Buffer.byteLength(JSON.stringify(body)) > 16_384) fail(400, { detail: 'Bad report.' });
    const { problemReports } = ctx.model.playSocial;
    if (!problemReports.some((r) => r.report_id === body.report_id)) problemReports.push(body);
    return { ok: true };
  });

  add('GET', '/api/play/playing-now/', (ctx) => {
    const ids = String(ctx.query?.ids ?? '')
      .split(',')
      .filter(Boolean);
    return Object.fromEntries(ids.map((id) => [id, ctx.model.publicGames.find((g) => g.public_id === id)?.playing_now_live ?? 0]));
  });
}
