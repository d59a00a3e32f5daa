// A game's live artwork and Canvas proposals. Tests fill model.art: `live` (engine game
// name -> {models, images, audio}), `proposals` (game id -> {proposals, failures}) and
// `approveAnswers` (asset path -> answer of an approval); approving or discarding
// removes the proposal, approving a cascade run adds one proposal per target.
import { fail } from '../fixture.mjs';
import { ownGame } from './games.mjs';

export function createArtState() {
  return { live: new Map(), proposals: new Map(), approveAnswers: new Map(), version: 7 };
}

const proposalsOf = (art, id) => {
  if (!art.proposals.has(id)) art.proposals.set(id, { proposals: [], failures: [] });
  return art.proposals.get(id);
};

export default function registerArt({ add }) {
  add('GET', '/api/games/live-assets/:name/', (ctx) => {
    ctx.requireUser();
    const game = ctx.model.games.find((g) => g.title === ctx.params.name);
    if (!game) fail(404);
    return ctx.model.art.live.get(ctx.params.name) ?? { models: [], images: [], audio: [] };
  });
  add('GET', '/api/games/:id/canvas-proposals/', (ctx) => {
    const game = ownGame(ctx);
    return proposalsOf(ctx.model.art, String(game.id));
  });
  add('POST', '/api/games/:id/canvas-approve/', (ctx) => {
    const game = ownGame(ctx);
    const state = proposalsOf(ctx.model.art, String(game.id));
    const path = ctx.body?.asset_path;
    if (!state.proposals.some((p) => p.path === path)) fail(404, { code: 'nothing_staged' });
    state.proposals = state.proposals.filter((p) => p.path !== path);
    ctx.model.art.version += 1;
    return { version: ctx.model.art.version, warnings: [], ...(ctx.model.art.approveAnswers.get(path) ?? {}) };
  });
  add('POST', '/api/games/:id/canvas-discard/', (ctx) => {
    const game = ownGame(ctx);
    const state = proposalsOf(ctx.model.art, String(game.id));
    state.proposals = state.proposals.filter((p) => p.path !== ctx.body?.asset_path);
    return { ok: true };
  });
  add('POST', '/api/games/:id/canvas-cascade/', (ctx) => {
    const game = ownGame(ctx);
    const { asset_path: from, change, targets } = ctx.body ?? {};
    if (!Array.isArray(targets) || targets.length === 0 || typeof change !== 'string') fail(400, { code: 'missing_fields' });
    const state = proposalsOf(ctx.model.art, String(game.id));
    for (const path of targets)
      state.proposals.push({ path, url: `/cascade/${path}`, change, mode: 'edit', cascade_of: from, origin: 'cascade' });
    return { results: targets.map(() => ({ status: 'staged' })) };
  });
}
