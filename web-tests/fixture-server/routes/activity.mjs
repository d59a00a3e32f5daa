// /activity and the shell's other reads: unread counts, the user-socket ticket, the
// rail's recent games and the site banner.
import { randomBytes } from 'node:crypto';
import { publicGame } from '../model.mjs';

export default function registerActivity({ add, model }) {
  add('GET', '/api/activity/unread/', (ctx) => model.unreadOf(ctx.requireUser().id));

  add('POST', '/api/activity/ticket/', (ctx) => {
    const user = ctx.requireUser();
    const ticket = randomBytes(16).toString('hex');
    model.socketTickets.set(ticket, user.id);
    return { ws_url: '/ws/user/', ticket };
  });

  add('GET', '/api/me/games/', (ctx) => {
    const user = ctx.requireUser();
    const limit = Math.max(1, Math.min(50, Number(ctx.query.limit ?? 20) || 20));
    const mine = model.games.filter((g) => g.owner_id === user.id);
    return { results: mine.slice(0, limit).map((g) => ({ ...publicGame(g), name: g.title })), count: mine.length };
  });

  add('GET', '/api/users/site-banner/', (ctx) => {
    ctx.requireUser();
    return model.siteBanner;
  });
}

export function registerExperiments({ add }) {
  add('GET', '/api/users/experiments/active/', () => ({ assignments: {} }));
}
