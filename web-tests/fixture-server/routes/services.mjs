// What a game has of the platform's services: its roster (boards, standings,
// achievements, rooms), its own web address and the search of its source files.
// Tests fill model.services.rosters (game id -> roster); addresses are set by the
// studio's "Give it an address" request.
import { fail } from '../fixture.mjs';
import { ownGame } from './games.mjs';

export function createServicesState() {
  return { rosters: new Map(), addresses: new Map() };
}

// The POSIX classes the studio's pattern uses, in JavaScript's words.
const jsPattern = (posix) => new RegExp(String(posix).replace(/\[\[:space:\]\]/g, '\\s'));

export default function registerServices({ add }) {
  add('GET', '/api/play/games/:id/roster/', (ctx) => {
    const game = ownGame(ctx);
    return (
      ctx.model.services.rosters.get(String(game.id)) ?? { available: true, boards: [], standings: [], achievements: [], multiplayer: null }
    );
  });
  add('GET', '/api/play/vanity/games/:id/', (ctx) => {
    const game = ownGame(ctx);
    return { available: true, address: ctx.model.services.addresses.get(String(game.id)) ?? null };
  });
  add('POST', '/api/play/vanity/games/:id/set/', (ctx) => {
    const game = ownGame(ctx);
    const address = `${game.slug}.play.korvel.example`;
    ctx.model.services.addresses.set(String(game.id), address);
    return { address };
  });
  add('POST', '/api/games/:id/files/grep/', (ctx) => {
    const game = ownGame(ctx);
    const { pattern, max_results: max = 50 } = ctx.body ?? {};
    if (typeof pattern !== 'string' || !pattern) fail(400, { detail: 'pattern is required' });
    const re = jsPattern(pattern);
    const matches = game.files.flatMap((f) =>
      f.content
        .split('\n')
        .filter((line) => re.test(line))
        .map((line) => ({ path: f.path, line })),
    );
    return { matches: matches.slice(0, max) };
  });
}
