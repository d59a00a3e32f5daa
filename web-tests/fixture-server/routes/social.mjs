// The user's collections and people: saved games (recently played, favourites, the creators
// followed and their new games), pinned games, deleting a game, profiles with their
// followers and blocks, the profile edit and the all-games records. Favourites and follows
// are the sets the player's toggles keep (model.playSocial).
import { fail, json } from '../fixture.mjs';
import { publicGame, publicUser } from '../model.mjs';
import { settingsOf } from './gameSettings.mjs';

export { createSocialState } from './socialSeed.mjs';

const MAX_PINNED = 6;
const PAGE = 20;

/** A cursor page of rows: `next` is a full address carrying the cursor, as the API server writes it. */
function cursorPage(ctx, rows, path) {
  const start = Math.max(0, Number(ctx.query.cursor ?? 0) || 0);
  const end = start + PAGE;
  return { results: rows.slice(start, end), next: end < rows.length ? `http://api.invalid${path}?cursor=${end}` : null };
}

const publicById = (model, id) => model.publicGames.find((g) => g.id === Number(id)) ?? null;
const favoritesOf = (model, userId) =>
  [...model.playSocial.favorites].filter((k) => k.startsWith(`${userId}:`)).map((k) => Number(k.split(':')[1]));
const followsOf = (model, userId) =>
  [...model.playSocial.follows].filter((k) => k.startsWith(`${userId}:`)).map((k) => k.slice(k.indexOf(':') + 1));
const followersOf = (model, username) =>
  [...model.playSocial.follows]
    .filter((k) => k.endsWith(`:${username}`))
    .map((k) => model.users.find((u) => u.id === Number(k.split(':')[0])));

function profileOf(model, username, viewer) {
  const user = model.users.find((u) => u.username === username) ?? null;
  const games = model.publicGames.filter((g) => g.user === username);
  if (!user && !games.length) return null;
  const own = model.social.profiles.get(username) ?? {};
  return {
    username,
    display_name: own.display_name ?? null,
    profile_picture: user?.profile_picture ?? null,
    member_since: user?.date_joined ?? null,
    bio: own.bio ?? '',
    links: own.links ?? [],
    stats: {
      live_games: games.length,
      players_total: games.reduce((n, g) => n + (g.players_total ?? 0), 0),
      followers: followersOf(model, username).length,
      following: user ? followsOf(model, user.id).length : 0,
    },
    total_plays: games.reduce((n, g) => n + (g.play_count ?? 0), 0),
    seals: own.seals ?? [],
    games,
    pinned_games: [],
    is_following: viewer ? model.playSocial.follows.has(`${viewer.id}:${username}`) : false,
    is_blocked: viewer ? model.social.blocks.has(`${viewer.id}:${username}`) : false,
  };
}

/** A followers or following row. */
const personRow = (model, user) => ({
  username: user.username,
  profile_picture: user.profile_picture ?? null,
  games_count: model.publicGames.filter((g) => g.user === user.username).length,
});

function registerSaved({ add, model }) {
  add('GET', '/api/me/saved/recent/', (ctx) => {
    const user = ctx.requireUser();
    const favs = new Set(favoritesOf(model, user.id));
    const rows = (model.social.recent.get(user.id) ?? [])
      .map((r) => ({ ...r, game: publicById(model, r.game_id) }))
      .filter((r) => r.game)
      .map(({ game_id: _id, ...r }) => ({ ...r, favorited: favs.has(r.game.id) }));
    return cursorPage(ctx, rows, '/api/me/saved/recent/');
  });

  add('GET', '/api/me/saved/favorites/', (ctx) => {
    const user = ctx.requireUser();
    const rows = favoritesOf(model, user.id)
      .map((id) => {
        // A favourite made through the player's toggle is dated when it is first listed.
        const key = `${user.id}:${id}`;
        if (!model.social.savedAt.has(key)) model.social.savedAt.set(key, new Date().toISOString());
        return { game: publicById(model, id), saved_at: model.social.savedAt.get(key) };
      })
      .filter((r) => r.game)
      .sort((a, b) => Date.parse(b.saved_at ?? 0) - Date.parse(a.saved_at ?? 0));
    return cursorPage(ctx, rows, '/api/me/saved/favorites/');
  });

  add('GET', '/api/me/saved/following/', (ctx) => {
    const user = ctx.requireUser();
    const names = followsOf(model, user.id);
    const month = Date.now() - 30 * 86_400_000;
    return {
      creators: names.map((username) => {
        const person = model.users.find((u) => u.username === username);
        return {
          username,
          display_name: model.social.profiles.get(username)?.display_name ?? null,
          avatar_url: person?.profile_picture ?? null,
          games_count: model.publicGames.filter((g) => g.user === username).length,
        };
      }),
      new_games: model.publicGames
        .filter((g) => names.includes(g.user) && Date.parse(g.published_at ?? 0) >= month)
        .sort((a, b) => Date.parse(b.published_at) - Date.parse(a.published_at)),
    };
  });

  add('GET', '/api/games/my-pinned/', (ctx) => {
    const user = ctx.requireUser();
    const ids = model.social.pinned.get(user.id) ?? [];
    return { pinned_games: ids.map((id) => ({ game: publicGame(model.game(id) ?? { id }) })) };
  });

  add('POST', '/api/games/my-pinned/', (ctx) => {
    const user = ctx.requireUser();
    const ids = Array.isArray(ctx.body?.game_ids) ? ctx.body.game_ids.map(Number) : [];
    if (ids.length > MAX_PINNED) fail(400, { error: `You can pin a maximum of ${MAX_PINNED} games.` });
    for (const id of ids) {
      const game = model.game(id);
      if (!game || settingsOf(model, game).visibility !== 'published') fail(400, { error: 'Only published games can be pinned.' });
    }
    model.social.pinned.set(user.id, ids);
    return { pinned_games: ids.map((id) => ({ game: { id } })) };
  });
}

function registerProfiles({ add, model }) {
  add('GET', '/api/games/users/blocked/', (ctx) => {
    const user = ctx.requireUser();
    return {
      users: [...model.social.blocks].filter((k) => k.startsWith(`${user.id}:`)).map((k) => ({ username: k.slice(k.indexOf(':') + 1) })),
    };
  });

  add('GET', '/api/games/users/:username/', (ctx) => {
    const viewer = ctx.user;
    const { username } = ctx.params;
    // A person you blocked is hidden from you, as the API server does.
    if (viewer && model.social.blocks.has(`${viewer.id}:${username}`)) fail(404);
    const profile = profileOf(model, username, viewer);
    if (!profile) fail(404);
    return profile;
  });

  add('GET', '/api/games/users/:username/games/', (ctx) => {
    const games = model.publicGames.filter((g) => g.user === ctx.params.username);
    const order =
      ctx.query.sort === 'plays'
        ? (a, b) => (b.play_count ?? 0) - (a.play_count ?? 0)
        : (a, b) => Date.parse(b.published_at ?? 0) - Date.parse(a.published_at ?? 0);
    return { results: [...games].sort(order) };
  });

  add('GET', '/api/games/users/:username/followers/', (ctx) => ({
    users: followersOf(model, ctx.params.username)
      .filter(Boolean)
      .map((u) => personRow(model, u)),
  }));

  add('GET', '/api/games/users/:username/following/', (ctx) => {
    const user = model.users.find((u) => u.username === ctx.params.username);
    const names = user ? followsOf(model, user.id) : [];
    return { users: names.map((n) => model.users.find((u) => u.username === n) ?? { username: n }).map((u) => personRow(model, u)) };
  });

  add('POST', '/api/games/users/:username/block/', (ctx) => {
    const viewer = ctx.requireUser();
    const key = `${viewer.id}:${ctx.params.username}`;
    if (model.social.blocks.has(key)) model.social.blocks.delete(key);
    else {
      model.social.blocks.add(key);
      model.playSocial.follows.delete(key);
    }
    return { is_blocked: model.social.blocks.has(key) };
  });

  add('PATCH', '/api/users/me/', (ctx) => {
    const user = ctx.requireUser();
    const body = ctx.body ?? {};
    const errors = {};
    if (typeof body.display_name === 'string' && body.display_name.length > 50)
      errors.display_name = ['Ensure this field has no more than 50 characters.'];
    if (typeof body.bio === 'string' && body.bio.length > 160) errors.bio = ['Ensure this field has no more than 160 characters.'];
    if (Array.isArray(body.links) && body.links.some((l) => !/^https?:\/\/[^/]+\.[^/]+/.test(String(l?.url ?? ''))))
      errors.links = ['Enter a valid URL.'];
    if (Object.keys(errors).length) fail(400, errors);
    // The account page reads the same name and bio from the user record.
    if (body.display_name !== undefined) user.display_name = body.display_name;
    if (body.bio !== undefined) user.bio = body.bio;
    const before = model.social.profiles.get(user.username) ?? {};
    model.social.profiles.set(user.username, {
      ...before,
      ...(body.display_name !== undefined ? { display_name: body.display_name || null } : {}),
      ...(body.bio !== undefined ? { bio: body.bio } : {}),
      ...(Array.isArray(body.links) ? { links: body.links } : {}),
    });
    return { ...publicUser(user), ...model.social.profiles.get(user.username) };
  });
}

function registerAllGames({ add, model }) {
  // Archiving keeps the game's visibility to give it back when it is unarchived.
  for (const [verb, archived] of [
    ['archive', true],
    ['unarchive', false],
  ]) {
    add('POST', `/api/me/games/:id/${verb}/`, (ctx) => {
      const user = ctx.requireUser();
      const game = /^[0-9]+$/.test(ctx.params.id) ? model.game(ctx.params.id) : null;
      if (!game || game.owner_id !== user.id) fail(404);
      if (archived && game.visibility !== 'archived') {
        game.visibility_before_archive = game.visibility ?? null;
        game.visibility = 'archived';
      } else if (!archived && game.visibility === 'archived') {
        game.visibility = game.visibility_before_archive ?? undefined;
      }
      return {};
    });
  }

  add('DELETE', '/api/games/:id/', (ctx) => {
    const user = ctx.requireUser();
    const game = /^[0-9]+$/.test(ctx.params.id) ? model.game(ctx.params.id) : null;
    if (!game) fail(404);
    if (game.owner_id !== user.id) fail(403);
    model.games = model.games.filter((g) => g !== game);
    return json(204, null);
  });
}

export default function registerSocial(api) {
  registerSaved(api);
  registerProfiles(api);
  registerAllGames(api);
}
