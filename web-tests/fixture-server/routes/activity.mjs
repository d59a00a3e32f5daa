// /activity and the shell's other reads: unread counts, the user-socket ticket, the
// rail's recent games and the site banner.
import { randomBytes } from 'node:crypto';
import { myGamesPage } from './myGames.mjs';

export default function registerActivity({ add, model }) {
  add('GET', '/api/activity/unread/', (ctx) => model.unreadOf(ctx.requireUser().id));

  add('POST', '/api/activity/ticket/', (ctx) => {
    const user = ctx.requireUser();
    const ticket = randomBytes(16).toString('hex');
    model.socketTickets.set(ticket, user.id);
    return { ws_url: '/ws/user/', ticket };
  });

  add('GET', '/api/me/games/', myGamesPage);

  add('GET', '/api/users/site-banner/', (ctx) => {
    ctx.requireUser();
    return model.siteBanner;
  });
}

export function registerExperiments({ add }) {
  add('GET', '/api/users/experiments/active/', () => ({ assignments: {} }));
}
