// /me: the signed-in user's own games as rows with their run state, the counts, the
// home summary; the usage record's plan chat flags; concepts and reference uploads.
import { numbersOverview } from './numbers.mjs';
import { fail, json } from '../fixture.mjs';
import { publicGame } from '../model.mjs';

const ACTIVE = new Set(['building', 'queued', 'needs_input', 'plan_ready']);

/** A game as a row of the user's lists; a run in progress reads as building. */
export function gameRow(model, game) {
  const run = model.studio.games.get(game.id)?.run;
  const running = run?.active === true;
  return {
    ...publicGame(game),
    name: game.title,
    visibility: game.visibility ?? (game.is_public ? 'published' : 'draft'),
    run_state: game.run_state ?? (running ? 'building' : 'idle'),
    run_detail: game.run_detail ?? null,
    run_mode: running ? run.runMode : (game.run_mode ?? null),
    edited_at: game.edited_at ?? game.created_at,
    published_at: game.published_at ?? null,
    play_url: game.play_url ?? null,
    store_url: game.store_url ?? null,
    next_milestone: game.next_milestone ?? null,
  };
}

const FILTERS = {
  all: (r) => r.visibility !== 'archived',
  live: (r) => r.visibility === 'published',
  drafts: (r) => r.visibility === 'draft',
  private: (r) => r.visibility === 'private',
  archived: (r) => r.visibility === 'archived',
};

function rowsOf(model, userId) {
  return model.games
    .filter((g) => g.owner_id === userId)
    .map((g) => gameRow(model, g))
    .sort((a, b) => Date.parse(b.edited_at ?? 0) - Date.parse(a.edited_at ?? 0));
}

export function myGamesPage(ctx) {
  const { model } = ctx;
  const user = ctx.requireUser();
  const limit = Math.max(1, Math.min(50, Number(ctx.query.limit ?? 20) || 20));
  const offset = Math.max(0, Number(ctx.query.cursor ?? 0) || 0);
  const filter = ctx.query.filter ?? 'all';
  if (filter === 'plans') {
    const plans = model.plans.plans.filter((p) => p.owner_id === user.id);
    return { kind: 'plans', results: plans.slice(offset, offset + limit), next: null, count: plans.length };
  }
  const q = String(ctx.query.q ?? '').toLowerCase();
  const rows = rowsOf(model, user.id).filter((r) => (FILTERS[filter] ?? FILTERS.all)(r) && (!q || r.name.toLowerCase().includes(q)));
  const end = offset + limit;
  return { kind: 'games', results: rows.slice(offset, end), next: end < rows.length ? String(end) : null, count: rows.length };
}

export default function registerMyGames({ add, model }) {
  add('GET', '/api/me/games/counts/', (ctx) => {
    const user = ctx.requireUser();
    const rows = rowsOf(model, user.id);
    const count = (f) => rows.filter(f).length;
    return {
      all: count(FILTERS.all),
      live: count(FILTERS.live),
      drafts: count(FILTERS.drafts),
      private: count(FILTERS.private),
      plans: model.plans.plans.filter((p) => p.owner_id === user.id).length,
      archived: count(FILTERS.archived),
    };
  });

  add('GET', '/api/me/home/', (ctx) => {
    const user = ctx.requireUser();
    const rows = rowsOf(model, user.id);
    return {
      state: rows.length ? 'has_games' : 'new',
      continue_playing: [],
      games: rows.slice(0, 12),
      building: rows.filter((r) => ACTIVE.has(r.run_state)).slice(0, 5),
    };
  });

  add('GET', '/api/me/games/:id/overview/', (ctx) => {
    const user = ctx.requireUser();
    const game = /^[0-9]+$/.test(ctx.params.id) ? model.game(ctx.params.id) : null;
    if (!game) fail(404);
    if (game.owner_id !== user.id) fail(403);
    return { game: gameRow(model, game), ...numbersOverview(model, game) };
  });

  add('GET', '/api/users/usage/', (ctx) => model.usageOf(ctx.requireUser().id));

  add('GET', '/api/games/explore-concepts/', () => ({ concepts: model.concepts }));

  add('POST', '/api/games/upload-reference-image/', (ctx) => {
    ctx.requireUser();
    const n = (model.referenceUploads = (model.referenceUploads ?? 0) + 1);
    return json(201, { image_url: `https://uploads.example.test/reference/${n}.png` });
  });
}
