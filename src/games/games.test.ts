import { QueryClient, type InfiniteData } from '@tanstack/react-query';
import { describe, expect, test } from 'vitest';
import { readCounts, readHome } from './gamesApi';
import { gameKeys } from './keys';
import { applyGameEvent, patchRow, type GameEvent } from './patch';
import {
  continueBuilding,
  firstPlayerSteps,
  libraryRedirect,
  localizeRunError,
  localizeRunErrors,
  normaliseFilter,
  parseRouteId,
  rowAction,
} from './rules';
import type { GameListPage, GameRow, HomeSummary } from './types';
import { listPollInterval } from './useGames';
import { failureCodeWording } from '../studio/agent/failures';
import { englishAgentT, type AgentT } from '../studio/agent/texts';

const row = (id: number, over: Partial<GameRow> = {}): GameRow => ({
  id,
  name: `Game ${id}`,
  visibility: 'draft',
  run_state: 'idle',
  run_detail: null,
  run_mode: null,
  edited_at: null,
  published_at: null,
  play_url: null,
  store_url: null,
  next_milestone: null,
  ...over,
});

describe('patching a row', () => {
  const building = row(1, { run_state: 'building', run_detail: { step: 2 }, run_mode: 'agent' });
  test.each<[string, GameRow, GameEvent, Partial<GameRow> | 'same']>([
    [
      'to idle clears detail and mode',
      building,
      { game_id: 1, run_state: 'idle', run_detail: { x: 1 }, run_mode: 'plan', hasRunMode: true },
      { run_state: 'idle', run_detail: null, run_mode: null },
    ],
    [
      'failed takes the detail and keeps the mode without the key',
      building,
      { game_id: 1, run_state: 'failed', run_detail: { error_code: 'e' } },
      { run_state: 'failed', run_detail: { error_code: 'e' }, run_mode: 'agent' },
    ],
    [
      'a mode key with null clears the mode',
      building,
      { game_id: 1, run_state: 'queued', run_mode: null, hasRunMode: true },
      { run_state: 'queued', run_detail: null, run_mode: null },
    ],
    ['an unchanged idle row stays the same object', row(1), { game_id: 1, run_state: 'idle' }, 'same'],
    ['another game is left alone', building, { game_id: 2, run_state: 'idle' }, 'same'],
  ])('%s', (_name, before, event, expected) => {
    const after = patchRow(before, event);
    if (expected === 'same') expect(after).toBe(before);
    else expect(after).toEqual({ ...before, ...expected });
  });
});

describe('live game events in the cache', () => {
  function seeded() {
    const client = new QueryClient();
    const a = row(1, { run_state: 'building', run_mode: 'agent' });
    const b = row(2);
    const c = row(3);
    const home: HomeSummary = { state: 'ok', continue_playing: [], games: [a, b], building: [a] };
    client.setQueryData(gameKeys.homeOf(7), home);
    const list: InfiniteData<GameListPage> = {
      pages: [
        { kind: 'games', results: [a, b], next: 'n' },
        { kind: 'games', results: [c], next: null },
      ],
      pageParams: [null, 'n'],
    };
    const plans: InfiniteData<GameListPage> = {
      pages: [{ kind: 'plans', results: [row(1, { run_state: 'chatting' })], next: null }],
      pageParams: [null],
    };
    client.setQueryData(gameKeys.list('all', '', 24, 7), list);
    client.setQueryData(gameKeys.list('plans', '', 24, 7), plans);
    client.setQueryData(gameKeys.overviewOf(1, 7), { game: a, stats: {} });
    return { client, home, list, plans, a, b, c };
  }

  test('a building game going idle leaves the building list and loses detail and mode everywhere', () => {
    const { client, list, plans, b } = seeded();
    applyGameEvent(client, { game_id: 1, run_state: 'idle' });
    const home = client.getQueryData<HomeSummary>(gameKeys.homeOf(7))!;
    expect(home.building).toEqual([]);
    expect(home.games[0]).toMatchObject({ run_state: 'idle', run_detail: null, run_mode: null });
    expect(home.games[1]).toBe(b);
    const after = client.getQueryData<InfiniteData<GameListPage>>(gameKeys.list('all', '', 24, 7))!;
    expect(after.pages[0].results[0].run_state).toBe('idle');
    expect(after.pages[0].results[1]).toBe(b);
    expect(after.pages[1]).toBe(list.pages[1]);
    expect(client.getQueryData(gameKeys.list('plans', '', 24, 7))).toBe(plans);
    expect(client.getQueryData<{ game: GameRow }>(gameKeys.overviewOf(1, 7))!.game.run_state).toBe('idle');
  });

  test('a listed game entering a build goes first in the building list', () => {
    const { client, a } = seeded();
    applyGameEvent(client, { game_id: 3, run_state: 'queued' });
    const home = client.getQueryData<HomeSummary>(gameKeys.homeOf(7))!;
    expect(home.building.map((g) => g.id)).toEqual([3, 1]);
    expect(home.building[1]).toBe(a);
  });

  test('an event that changes nothing keeps every cached object', () => {
    const { client, home, list } = seeded();
    applyGameEvent(client, { game_id: 2, run_state: 'idle' });
    expect(client.getQueryData(gameKeys.homeOf(7))).toBe(home);
    expect(client.getQueryData(gameKeys.list('all', '', 24, 7))).toBe(list);
  });

  test('a game in no cache is added nowhere', () => {
    const { client, home, list } = seeded();
    applyGameEvent(client, { game_id: 99, run_state: 'building' });
    expect(client.getQueryData(gameKeys.homeOf(7))).toBe(home);
    expect(client.getQueryData(gameKeys.list('all', '', 24, 7))).toBe(list);
  });

  test('the building list is cut to five', () => {
    const client = new QueryClient();
    const building = [1, 2, 3, 4, 5].map((id) => row(id, { run_state: 'building' }));
    client.setQueryData(gameKeys.homeOf(1), { state: 'ok', continue_playing: [], games: [...building, row(6)], building });
    applyGameEvent(client, { game_id: 6, run_state: 'needs_input' });
    expect(client.getQueryData<HomeSummary>(gameKeys.homeOf(1))!.building.map((g) => g.id)).toEqual([6, 1, 2, 3, 4]);
  });
});

describe('row actions', () => {
  test.each([
    ['needs_input', undefined, 'answer', '/studio/5', true, 'answer'],
    ['plan_ready', 9, 'approve', '/plan/9/review', true, 'approvePlan'],
    ['plan_ready', null, 'approve', '/studio/5', true, 'approvePlan'],
    ['failed', undefined, 'retry', '/studio/5', true, 'tryAgain'],
    ['paused', undefined, 'continue', '/studio/5', true, 'open'],
    ['building', undefined, 'open', '/studio/5', false, 'open'],
    ['queued', undefined, 'open', '/studio/5', false, 'open'],
    ['idle', undefined, 'continue', '/studio/5', false, 'open'],
    ['something-new', undefined, 'continue', '/studio/5', false, 'open'],
  ])('%s (plan %s)', (state, planId, kind, href, urgent, label) => {
    expect(rowAction({ id: 5, run_state: state }, planId)).toEqual({ kind, href, urgent, label });
  });
});

describe('readers', () => {
  test.each([
    ['12', 12],
    ['0', null],
    ['-3', null],
    ['1e3', null],
    [' 4', null],
    ['%31', null],
    ['99999999999999999', null],
    [undefined, null],
  ])('route id %s', (value, expected) => expect(parseRouteId(value)).toBe(expected));

  test.each([
    ['?filter=company&scope=x&sort=new', '/library?sort=new&tab=team'],
    ['?filter=drafts', '/library'],
    ['?new=1', null],
  ])('legacy create address %s', (search, expected) => expect(libraryRedirect(search)).toBe(expected));

  test.each([
    ['company', 'all'],
    ['live', 'live'],
    ['bogus', 'all'],
    [null, 'all'],
  ])('filter %s reads as %s', (value, expected) => expect(normaliseFilter(value)).toBe(expected));

  test('counts read missing values as 0', () => {
    expect(readCounts({ all: 3, live: 'x' })).toEqual({ all: 3, live: 0, drafts: 0, private: 0, plans: 0, archived: 0 });
  });

  test.each([
    [null, 'null'],
    [[1, 2], 'an array of 2'],
    ['oops', 'a string of 4'],
    [{ state: 'ok', games: [] }, 'an object with 2 keys'],
  ])('a home summary of %j fails with its shape', (value, shape) => {
    expect(() => readHome(value)).toThrow(`me/home payload is not Home's: ${shape}`);
  });

  test('polling stops while the socket is open', () => {
    expect(listPollInterval('open')).toBe(false);
    expect(listPollInterval('reconnecting')).toBe(60_000);
    expect(listPollInterval('unavailable')).toBe(60_000);
  });
});

describe('selections', () => {
  const now = Date.parse('2026-06-10T12:00:00Z');
  const daysAgo = (d: number) => new Date(now - d * 86_400_000).toISOString();
  test("continue building keeps runs and this week's edits, newest first, at most 5", () => {
    const games = [
      row(1, { edited_at: daysAgo(8) }),
      row(2, { edited_at: daysAgo(8), run_state: 'building' }),
      row(3, { edited_at: daysAgo(1) }),
      row(4, { edited_at: daysAgo(2) }),
      row(5, { edited_at: daysAgo(3) }),
      row(6, { edited_at: daysAgo(4) }),
      row(7, { edited_at: daysAgo(5) }),
    ];
    expect(continueBuilding(games, now).map((g) => g.id)).toEqual([3, 4, 5, 6, 7]);
    expect(continueBuilding(games.slice(0, 2), now).map((g) => g.id)).toEqual([2]);
  });

  test('first-player steps', () => {
    expect(
      firstPlayerSteps([row(1, { play_url: 'https://p' }), row(2, { visibility: 'published', next_milestone: { key: 'make_share' } })]),
    ).toEqual({
      build: true,
      live: true,
      share: false,
      post: false,
    });
    expect(firstPlayerSteps([row(2, { visibility: 'published', next_milestone: { key: 'ten_players' } })]).share).toBe(true);
  });
});

describe("failed rows in the reader's language", () => {
  // The studio's own lookup, with one text translated as a loaded language would have it.
  const germanT: AgentT = (key, vars) => (key === 'agent.generationAtCapacity' ? 'Wir sind ausgelastet.' : englishAgentT(key, vars));
  const wording = (code: string) => failureCodeWording(code, germanT);
  const failed = (detail: GameRow['run_detail']) => row(1, { run_state: 'failed', run_detail: detail });
  const stalled = englishAgentT('agent.generationStalled');
  test.each<[string, GameRow, string | undefined]>([
    ['a known code takes the wording', failed({ error_code: 'at_capacity', error: 'At capacity' }), 'Wir sind ausgelastet.'],
    ['wording equal to the raw error keeps the row', failed({ error_code: 'stalled', error: stalled }), stalled],
    ['an unknown code keeps the raw error', failed({ error_code: 'mystery', error: 'Odd' }), 'Odd'],
    ['a prototype name is not a code', failed({ error_code: 'constructor', error: 'Proto' }), 'Proto'],
    ['no code keeps the raw error', failed({ error: 'Plain' }), 'Plain'],
    [
      'a row that is not failed is left alone',
      row(1, { run_state: 'building', run_detail: { error_code: 'at_capacity', error: 'x' } }),
      'x',
    ],
  ])('%s', (_name, input, expected) => {
    const out = localizeRunError(input, wording);
    expect(out.run_detail?.error).toBe(expected);
    if (expected === input.run_detail?.error) expect(out).toBe(input);
  });

  test('a list keeps its identity unless a row changed', () => {
    const rows = [row(1), failed({ error_code: 'mystery', error: 'Boom' })];
    expect(localizeRunErrors(rows, wording)).toBe(rows);
    const changed = localizeRunErrors([...rows, failed({ error_code: 'at_capacity' })], wording);
    expect(changed[0]).toBe(rows[0]);
    expect(changed[2].run_detail?.error).toBe('Wir sind ausgelastet.');
  });
});
