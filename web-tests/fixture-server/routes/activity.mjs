// /activity and the shell's other reads: the feed and its read marks, unread counts, the chat rooms of the user's
// games, the user-socket ticket, the rail's recent games and the site banner.
import { randomBytes } from 'node:crypto';
import { myGamesPage } from './myGames.mjs';

export default function registerActivity({ add, model }) {
  add('GET', '/api/activity/unread/', (ctx) => model.unreadOf(ctx.requireUser().id));

  add('GET', '/api/activity/', (ctx) => {
    const items = model.activity.get(ctx.requireUser().id) ?? [];
    const filter = ctx.query.filter ?? 'all';
    const limit = Number(ctx.query.limit) || 30;
    const start = Math.max(0, Number(ctx.query.cursor ?? 0) || 0);
    const shown = items.filter((i) => filter === 'all' || i.category === filter);
    return { results: shown.slice(start, start + limit), next: start + limit < shown.length ? String(start + limit) : null };
  });

  add('POST', '/api/activity/read/', (ctx) => {
    const id = ctx.requireUser().id;
    const ids = new Set(Array.isArray(ctx.body?.ids) ? ctx.body.ids : []);
    for (const item of model.activity.get(id) ?? []) if (ctx.body?.all || ids.has(item.id)) item.is_read = true;
    const unread = (model.activity.get(id) ?? []).filter((i) => !i.is_read).length;
    model.unread.set(id, { ...model.unreadOf(id), total: unread });
    return model.unreadOf(id);
  });

  add('GET', '/api/chat/rooms/mine/', (ctx) => model.chatRooms.get(ctx.requireUser().id) ?? []);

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
