// /games: the signed-in user's games, one game, its files and its sync address.
import { fail, json } from '../fixture.mjs';
import { publicGame, sha256Hex } from '../model.mjs';
import { studioGameFields } from '../studioModel.mjs';
import { gameSettingsFields } from './gameSettings.mjs';

/** The game of the address, when it belongs to the signed-in user (404 or 403 otherwise). */
export function ownGame(ctx) {
  const user = ctx.requireUser();
  if (!/^[0-9]+$/.test(ctx.params.id)) fail(404);
  const game = ctx.model.game(ctx.params.id);
  if (!game) fail(404);
  if (game.owner_id !== user.id) fail(403);
  return game;
}

/** A row of the user's game list: the stored game with the names the studio reads. */
const ownListRow = (game) => ({ ...publicGame(game), name: game.title, engine_game_name: game.title, engine_kind: game.engine });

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
      results: page.map(ownListRow),
      next: more ? `/api/games/?cursor=${start + size}&page_size=${size}` : null,
      count: mine.length,
    };
  });

  add('GET', '/api/games/:id/', (ctx) => {
    const game = ownGame(ctx);
    return { ...publicGame(game), ...studioGameFields(ctx.model.studio, game), ...gameSettingsFields(ctx.model, game, ctx.headers.host) };
  });

  // With ?path= one file for the editor: {lines, size_bytes, binary}; without, the list.
  add('GET', '/api/games/:id/files/', (ctx) => {
    const game = ownGame(ctx);
    if (ctx.query.path === undefined) return game.files.map(({ path, size, content_hash }) => ({ path, size, content_hash }));
    const file = game.files.find((f) => f.path === String(ctx.query.path));
    if (!file) fail(404);
    return { lines: file.content.split('\n'), size_bytes: file.size, binary: false };
  });

  // A save names the version it is based on; a stale one is refused with the cloud's hash.
  add('PUT', '/api/games/:id/files/', (ctx) => {
    const game = ownGame(ctx);
    const path = String(ctx.query.path ?? '');
    if (!path || path.split('/').some((c) => c === '' || c === '.' || c === '..')) fail(400, { detail: 'invalid path' });
    const { content, encoding, expected_hash: expected } = ctx.body ?? {};
    if (typeof content !== 'string') fail(400, { detail: 'content is required' });
    const bytes = encoding === 'base64' ? Buffer.from(content, 'base64') : Buffer.from(content, 'utf-8');
    const current = game.files.find((f) => f.path === path);
    if (expected != null && expected !== (current?.content_hash ?? '')) fail(409, { server_hash: current?.content_hash ?? '' });
    const record = { path, content: bytes.toString('utf-8'), size: bytes.length, content_hash: sha256Hex(bytes) };
    game.files = [...game.files.filter((f) => f.path !== path), record];
    return { new_hash: record.content_hash, size: record.size };
  });

  add('POST', '/api/games/:id/files/folder/', (ctx) => {
    ownGame(ctx);
    return json(201, {});
  });

  add('POST', '/api/games/:id/ensure-hydrated/', (ctx) => {
    ownGame(ctx);
    return {};
  });

  // The sync address of a game: the stand-in registered in model.syncUrls, with a fresh
  // token each time; expires_at in seconds since the epoch.
  add('POST', '/api/games/:id/sync-token/', (ctx) => {
    const game = ownGame(ctx);
    const base = ctx.model.syncUrls.get(String(game.id));
    if (!base) fail(503, { detail: 'Sync is not available for this game.' });
    ctx.model.syncTokensIssued = (ctx.model.syncTokensIssued ?? 0) + 1;
    const url = new URL(base);
    url.searchParams.set('token', `fixture-${ctx.model.syncTokensIssued}`);
    return { ws_url: url.toString(), expires_at: Math.floor(Date.now() / 1000) + 15 * 60 };
  });
}
