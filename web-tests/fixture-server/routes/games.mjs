// /games: the signed-in user's games, one game, its files and its sync address.
import { fail } from '../fixture.mjs';
import { publicGame } from '../model.mjs';
import { studioGameFields } from '../studioModel.mjs';

function ownGame(ctx) {
  const user = ctx.requireUser();
  if (!/^[0-9]+$/.test(ctx.params.id)) fail(404);
  const game = ctx.model.game(ctx.params.id);
  if (!game) fail(404);
  if (game.owner_id !== user.id) fail(403);
  return game;
}

export default function registerGames({ add }) {
  // Cursor pages: {results, next, count}; `next` carries the cursor parameter.
  add('GET', '/api/games/', (ctx) => {
    const user = ctx.requireUser();
    const mine = ctx.model.games.filter((g) => g.owner_id === user.id);
    const size = Math.max(1, Math.min(50, Number(ctx.query.page_size ?? 20) || 20));
    const start = Number(ctx.query.cursor ?? 0) || 0;
    const page = mine.slice(start, start + size);
    const more = start + size < mine.length;
    return {
      results: page.map(publicGame),
      next: more ? `/api/games/?cursor=${start + size}&page_size=${size}` : null,
      count: mine.length,
    };
  });

  add('GET', '/api/games/:id/', (ctx) => {
    const game = ownGame(ctx);
    return { ...publicGame(game), ...studioGameFields(ctx.model.studio, game) };
  });

  add('GET', '/api/games/:id/files/', (ctx) =>
    ownGame(ctx).files.map(({ path, size, content_hash }) => ({ path, size, content_hash })),
  );

  add('POST', '/api/games/:id/sync-token/', (ctx) => {
    const game = ownGame(ctx);
    const expires = new Date(Date.now() + 15 * 60 * 1000).toISOString();
    return { ws_url: `ws://127.0.0.1:9/sync/${game.id}?token=fixture`, expires_at: expires };
  });
}
