// Game chat of the fixture: one room per public game (by public id) with its messages,
// mutes and tickets for the chat socket (../chatSocket.mjs), which hears about new and
// removed messages through the room's listeners. Guests read; signed-in users post.
import { randomBytes } from 'node:crypto';
import { fail } from '../fixture.mjs';

const MAX_CHARS = 500;

export function createGameChatState() {
  return {
    /** public id -> {enabled, messages, nextId, playingNow} */
    rooms: new Map(),
    /** ticket -> {ref, userId} */
    tickets: new Map(),
    /** Frames sent to every socket of a room: fn(ref, frame); set by the chat socket. */
    listeners: new Set(),
    /** Test switches: refuse tickets with this status; answer sends with this error. */
    ticketStatus: null,
  };
}

export function roomOf(state, ref, create = true) {
  let room = state.rooms.get(ref);
  if (!room && create) {
    room = { enabled: true, messages: [], nextId: 1, playingNow: 0 };
    state.rooms.set(ref, room);
  }
  return room ?? null;
}

/** Adds a message to a room as its author and tells the room's sockets. */
export function postMessage(state, ref, user, body, at = new Date()) {
  const room = roomOf(state, ref);
  const message = {
    id: room.nextId++,
    user: { id: user.id, username: user.username, avatar_url: null },
    body,
    created_at: at.toISOString(),
    badge: user.badge ?? null,
    author_role: user.badge === 'creator' ? 'creator' : 'player',
    author_id: user.id,
  };
  room.messages.push(message);
  for (const fn of state.listeners) fn(ref, { type: 'message', message: view(message, null) });
  return message;
}

function view(message, viewer) {
  const { author_id, ...rest } = message;
  return { ...rest, can_delete: viewer !== null && (viewer.id === author_id || viewer.is_staff === true) };
}

function chatGame(ctx) {
  const game = ctx.model.publicGames.find((g) => g.public_id === ctx.params.ref);
  if (!game || game.organization || game.chat_enabled === false) fail(404, { detail: 'Not found.' });
  return game;
}

function roomRecord(ctx, game, room) {
  const viewer = ctx.user;
  return {
    enabled: room.enabled,
    playing_now: room.playingNow,
    muted_until: null,
    muted_forever: false,
    can_post: viewer !== null && room.enabled,
    banned: false,
    is_creator: viewer !== null && viewer.username === game.user,
  };
}

export default function registerGameChat({ add, model }) {
  add('GET', '/api/play/games/:ref/chat/', (ctx) => {
    const game = chatGame(ctx);
    const room = roomOf(model.gameChat, game.public_id);
    const limit = Math.min(100, Math.max(1, Number(ctx.query?.limit ?? 50) || 50));
    const before = ctx.query?.before === undefined ? Infinity : Number(ctx.query.before);
    const older = room.messages.filter((m) => m.id < before);
    const page = older.slice(Math.max(0, older.length - limit));
    return {
      results: page.map((m) => view(m, ctx.user)),
      has_more: older.length > page.length,
      room: roomRecord(ctx, game, room),
    };
  });

  add('POST', '/api/play/games/:ref/chat/', (ctx) => {
    const user = ctx.requireUser();
    const game = chatGame(ctx);
    const room = roomOf(model.gameChat, game.public_id);
    if (!room.enabled) fail(403, { code: 'chat_off' });
    const body = typeof ctx.body?.body === 'string' ? ctx.body.body.trim() : '';
    if (body === '') fail(400, { code: 'empty' });
    if ([...body].length > MAX_CHARS) fail(400, { code: 'too_long' });
    const badge = user.username === game.user ? 'creator' : null;
    return view(postMessage(model.gameChat, game.public_id, { ...user, badge }, body), user);
  });

  add('DELETE', '/api/play/chat/messages/:id/', (ctx) => {
    const user = ctx.requireUser();
    for (const [ref, room] of model.gameChat.rooms) {
      const at = room.messages.findIndex((m) => m.id === Number(ctx.params.id));
      if (at < 0) continue;
      if (room.messages[at].author_id !== user.id && !user.is_staff) fail(403, { detail: 'Not yours.' });
      room.messages.splice(at, 1);
      for (const fn of model.gameChat.listeners) fn(ref, { type: 'message_removed', id: Number(ctx.params.id) });
      return null;
    }
    fail(404, { detail: 'Not found.' });
  });

  add('POST', '/api/play/games/:ref/chat/ticket/', (ctx) => {
    const game = chatGame(ctx);
    if (model.gameChat.ticketStatus) fail(model.gameChat.ticketStatus, { detail: 'No ticket.' });
    const ticket = randomBytes(16).toString('hex');
    model.gameChat.tickets.set(ticket, { ref: game.public_id, userId: ctx.user?.id ?? null });
    return { ws_url: '/ws/chat/', ticket };
  });

  add('PATCH', '/api/play/games/:ref/chat/settings/', (ctx) => {
    const user = ctx.requireUser();
    const game = chatGame(ctx);
    if (user.username !== game.user) fail(403, { detail: 'Only the creator.' });
    const room = roomOf(model.gameChat, game.public_id);
    room.enabled = ctx.body?.enabled !== false;
    for (const fn of model.gameChat.listeners) fn(game.public_id, { type: 'room', enabled: room.enabled });
    return roomRecord(ctx, game, room);
  });
}

const DEMO_PLAYERS = [
  { id: 9001, username: 'pixel_pam', lines: ['Anyone found the secret corner yet?', 'The blip sound is so satisfying'] },
  { id: 9002, username: 'rocketrob', lines: ['Hold the arrow keys to drift along the edge', 'gg'] },
  { id: 9003, username: 'mika_plays', lines: ['This ship is tiny and I love it'] },
];

/** A room for a public game with a few players' messages, the newest a minute ago. */
export function seedDemoRoom(state, ref, now = Date.now()) {
  const room = roomOf(state, ref);
  room.playingNow = 3;
  const lines = DEMO_PLAYERS.flatMap((p) => p.lines.map((line) => ({ p, line })));
  lines.forEach(({ p, line }, i) => postMessage(state, ref, p, line, new Date(now - (lines.length - i) * 60_000)));
  return room;
}

export { DEMO_PLAYERS };

/** Now and then one of the demo players says something, so the room is live. Gives stop(). */
export function startDemoChatter(model, ref, everyMs = 45_000) {
  const lines = ['Just beat my best run!', 'Who else is playing right now?', 'The new build feels smoother', 'brb, one more round'];
  let n = 0;
  const timer = setInterval(() => {
    const player = DEMO_PLAYERS[n % DEMO_PLAYERS.length];
    postMessage(model.gameChat, ref, player, lines[n % lines.length]);
    n++;
  }, everyMs);
  timer.unref?.();
  return () => clearInterval(timer);
}
