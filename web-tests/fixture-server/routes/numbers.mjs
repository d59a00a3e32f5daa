// Creator numbers: a game's figures by period, its live numbers, week summary, findings,
// Ask (overview, pinned answers and a streamed reply), the account's numbers and the owner
// overview's figures. The demo game gets 90 days of plays, players and health figures made when the
// model starts (a fixed seed, so every run draws the same days); other games have none.
// `model.numbers.days` maps a game id to its days and can be replaced by a test.
import { fail, json } from '../fixture.mjs';
import { DEMO_GAME_ID } from '../demo.mjs';
import { ownGame } from './games.mjs';

const DAY_MS = 86_400_000;
const PERIOD_DAYS = { '7d': 7, '28d': 28, '90d': 90, all: Infinity };
const frame = (event, data) => `event: ${event}\ndata: ${JSON.stringify(data)}\n\n`;

/** A small seeded generator: the same figures on every start. */
function seeded(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const dayKey = (t) => new Date(t).toISOString().slice(0, 10);

/** `count` days ending today: players growing with a weekly rhythm, new and returning, play time, health. */
export function makeDays(count, seed, now = Date.now()) {
  const rand = seeded(seed);
  const today = Date.UTC(new Date(now).getUTCFullYear(), new Date(now).getUTCMonth(), new Date(now).getUTCDate());
  const days = [];
  for (let i = count - 1; i >= 0; i--) {
    const t = today - i * DAY_MS;
    const weekday = new Date(t).getUTCDay();
    const grow = 1 + (count - i) / count;
    const players = Math.round((8 + rand() * 10) * grow * (weekday === 0 || weekday === 6 ? 1.4 : 1));
    const returning = Math.round(players * (0.25 + rand() * 0.2));
    days.push({
      day: dayKey(t),
      players,
      new_players: players - returning,
      returning_players: returning,
      engaged_players: Math.round(players * 0.6),
      play_seconds: Math.round(players * (140 + rand() * 120)),
      opens: Math.round(players * 1.3),
      favorites: Math.round(rand() * 3),
      peak: Math.max(1, Math.round(players / 6)),
      errors: Math.round(rand() * 2),
    });
  }
  return days;
}

const sum = (rows, key) => rows.reduce((a, r) => a + (r[key] ?? 0), 0);
const metric = (value, previous) => ({
  value,
  previous,
  typical: value > previous * 1.2 ? 'above' : value < previous * 0.8 ? 'below' : 'usual',
});

function headlineOf(rows, before) {
  const players = sum(rows, 'players');
  const playSeconds = sum(rows, 'play_seconds');
  const prevPlayers = sum(before, 'players');
  const peak = rows.reduce((best, r) => (r.peak > best.peak ? r : best), rows[0] ?? { peak: 0, day: null });
  return {
    players: metric(players, prevPlayers),
    play_seconds: metric(playSeconds, sum(before, 'play_seconds')),
    seconds_per_player: metric(
      players ? Math.round(playSeconds / players) : 0,
      prevPlayers ? Math.round(sum(before, 'play_seconds') / prevPlayers) : 0,
    ),
    came_back: metric(sum(rows, 'returning_players'), sum(before, 'returning_players')),
    engaged_players: metric(sum(rows, 'engaged_players'), sum(before, 'engaged_players')),
    peak_concurrent: { ...metric(peak.peak, Math.max(0, ...before.map((r) => r.peak))), at: peak.day ? `${peak.day}T18:00:00Z` : null },
    favorites: metric(sum(rows, 'favorites'), sum(before, 'favorites')),
  };
}

function gameNumbers(days, period) {
  const n = PERIOD_DAYS[period] ?? 7;
  const rows = days.slice(-n);
  const before = days.slice(-2 * n, -n);
  const players = sum(rows, 'players');
  const newPlayers = sum(rows, 'new_players');
  const opens = sum(rows, 'opens');
  const errors = sum(rows, 'errors');
  const sessions = Math.round(opens * 0.9);
  return {
    headline: headlineOf(rows, before),
    players_total: sum(days, 'players'),
    thresholds: { percent_min: 20, cell_min: 5, median_min: 10, retention_need: { d1: 30, d7: 50, d30: 100 }, typical_min_days: 14 },
    daily: rows.map(({ errors: _e, ...r }) => r),
    retention: {
      d1: newPlayers ? 0.31 : null,
      d1_back: Math.round(newPlayers * 0.31),
      d1_cohort: newPlayers,
      d1_need: 0,
      d7: newPlayers ? 0.12 : null,
      d7_back: Math.round(newPlayers * 0.12),
      d7_cohort: Math.max(0, newPlayers - sum(rows.slice(-7), 'new_players')),
      d7_need: 0,
      d30: null,
      d30_back: 0,
      d30_cohort: 0,
      d30_need: 0,
      weeks: [],
      regulars: Math.round(players * 0.08),
    },
    sessions: { count: sessions, buckets: [], median_seconds: 150, p90_seconds: 620, by_device: [], hours: [], days_read: rows.length },
    devices: {
      phone: Math.round(players * 0.4),
      tablet: Math.round(players * 0.1),
      desktop: Math.round(players * 0.5),
      other: 0,
      unknown: 0,
    },
    recent_sessions: [],
    health: {
      opens,
      reported_sessions: sessions,
      error_sessions: errors,
      error_share: sessions ? errors / sessions : 0,
      low_fps_sessions: 0,
      low_fps_share: 0,
      quick_quits: Math.round(opens * 0.05),
      quick_quit_share: 0.05,
      load_ms_p50: 850,
      load_ms_p90: 2300,
      by_release: [],
    },
    releases: [],
    funnel: {
      store_viewers: Math.round(opens * 1.6),
      opened: opens,
      players,
      engaged: sum(rows, 'engaged_players'),
      came_back: sum(rows, 'returning_players'),
    },
    sources: players
      ? [
          { key: 'korvel:rail', label: 'rail', players: Math.round(players * 0.5) },
          { key: 'reddit.com', label: 'reddit.com', players: Math.round(players * 0.3) },
          { key: 'tag:discord', label: 'discord', players: Math.round(players * 0.2) },
        ]
      : [],
    countries: [],
  };
}

/** The short answer Ask streams: a few words at a time, a chart of the last week, then the final message. */
function askChunks(days, question) {
  const week = days.slice(-7);
  const total = sum(week, 'players');
  const text = `In the last 7 days ${total} people played. Weekends bring the most players.`;
  const chunks = [': ask\n\n'];
  for (const piece of text.match(/.{1,12}/g)) chunks.push(frame('delta', { text: piece }));
  const chart = {
    kind: 'bar',
    title: 'Players per day',
    unit: 'players',
    points: week.map((d) => ({ label: d.day.slice(5), value: d.players })),
  };
  chunks.push(frame('chart', chart));
  chunks.push(frame('message', { message: { role: 'assistant', content: text, charts: [chart], failed: false, answer_id: 1, question } }));
  chunks.push('event: done\ndata: {}\n\n');
  return chunks;
}

/** The days of a game's plays; the demo game's are made the first time the model is read after a start or reset. */
function daysOf(model, game) {
  if (!model.numbers) model.numbers = { days: new Map([[String(DEMO_GAME_ID), makeDays(90, DEMO_GAME_ID)]]) };
  return model.numbers.days.get(String(game.id)) ?? [];
}

/** The owner overview's figures beside its game row: this week's headline, the live release and recent comments. */
export function numbersOverview(model, game) {
  const days = daysOf(model, game);
  return {
    numbers: days.length ? headlineOf(days.slice(-7), days.slice(-14, -7)) : null,
    release: { live_version: days.length ? 3 : null, has_unreleased_changes: false },
    off_marketplace: !game.is_public,
    recent_comments: [],
  };
}

export default function registerNumbers({ add, model }) {
  const playDays = (game) => daysOf(model, game);
  const periodOf = (ctx) => (ctx.query.period in PERIOD_DAYS ? ctx.query.period : '7d');

  add('GET', '/api/games/:id/numbers/', (ctx) => gameNumbers(playDays(ownGame(ctx)), periodOf(ctx)));

  add('GET', '/api/games/:id/insights/', (ctx) => ({ can_ask: playDays(ownGame(ctx)).length > 0 }));
  add('GET', '/api/games/:id/insights/answers/', (ctx) => {
    ownGame(ctx);
    return { results: [] };
  });
  add('POST', '/api/games/:id/insights/messages/', (ctx) => {
    const game = ownGame(ctx);
    const content = String(ctx.body?.content ?? '').trim();
    if (!content) fail(400, { error: 'empty', message: 'Ask a question.' });
    const chunks = askChunks(playDays(game), content);
    const answer = json(200, chunks.join(''), { 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
    answer.chunks = chunks;
    answer.chunkDelayMs = model.numbers?.chunkDelayMs ?? 60;
    return answer;
  });

  add('GET', '/api/me/numbers/', (ctx) => {
    const user = ctx.requireUser();
    const mine = model.games.filter((g) => g.owner_id === user.id);
    const n = PERIOD_DAYS[periodOf(ctx)] ?? 28;
    const all = mine.map((g) => ({ game: g, days: playDays(g) }));
    const longest = Math.max(0, ...all.map((a) => a.days.length));
    const daily = [];
    for (let i = Math.min(n, longest); i >= 1; i--) {
      const day = all.find((a) => a.days.length >= i)?.days.at(-i)?.day;
      if (!day) continue;
      const games = {};
      for (const a of all) if (a.days.length >= i) games[a.game.id] = a.days.at(-i).players;
      daily.push({ day, games });
    }
    const flat = all.flatMap((a) => a.days.slice(-n));
    const before = all.flatMap((a) => a.days.slice(-2 * n, -n));
    return {
      headline: { ...headlineOf(flat, before), playing_now: flat.length ? 2 : 0 },
      games: all.map(({ game, days }) => ({
        game: {
          id: game.id,
          name: game.title,
          poster_url: null,
          cover_url: null,
          players_total: sum(days, 'players'),
          players_7d: sum(days.slice(-7), 'players'),
          edited_at: game.created_at,
        },
        players: sum(days.slice(-n), 'players'),
        play_seconds: sum(days.slice(-n), 'play_seconds'),
        came_back: sum(days.slice(-n), 'returning_players'),
        favorites: sum(days.slice(-n), 'favorites'),
        pinned: false,
        sparkline: days.length ? days.slice(-28).map((d) => d.players) : new Array(28).fill(0),
      })),
      daily_by_game: daily,
      next_milestones: [],
      records: {},
    };
  });
}
