import { describe, expect, it } from 'vitest';
import type { GameRow } from '../games/types';
import {
  buildProgress,
  cardStatus,
  InvalidTeamLibraryError,
  libraryIsEmpty,
  liveCountQualifies,
  mergePages,
  nextCursor,
  pinnedAfter,
  playAddress,
  recentAction,
  teamCreators,
  teamGames,
  type CreatorGame,
  type TeamGame,
} from './rules';

const game = (over: Partial<CreatorGame>): CreatorGame =>
  ({
    id: 1,
    name: 'G',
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
  }) as GameRow as CreatorGame;

describe('card status of a game', () => {
  it.each([
    ['building with progress 45 reads 45 %', { run_state: 'building', run_detail: { progress: 45 } }, { kind: 'building', progress: 0.45 }],
    [
      'building with progress 0.45 reads 45 %',
      { run_state: 'building', run_detail: { progress: 0.45 } },
      { kind: 'building', progress: 0.45 },
    ],
    [
      'step 3 of 4 without progress reads 75 %',
      { run_state: 'building', run_detail: { step: 3, steps: 4 } },
      { kind: 'building', progress: 0.75, step: 3, steps: 4 },
    ],
    [
      'a step past the steps gives no progress',
      { run_state: 'building', run_detail: { step: 5, steps: 4 } },
      { kind: 'building', progress: undefined },
    ],
    ['progress above 100 is clamped', { run_state: 'building', run_detail: { progress: 250 } }, { kind: 'building', progress: 1 }],
    ['negative progress is clamped', { run_state: 'building', run_detail: { progress: -3 } }, { kind: 'building', progress: 0 }],
    ['queued', { run_state: 'queued' }, { kind: 'queued' }],
    ['needs input', { run_state: 'needs_input', visibility: 'published' }, { kind: 'needs_input' }],
    ['a failure', { run_state: 'failed', run_detail: { error_code: 'internal' } }, { kind: 'failed' }],
    [
      'a declined failure of a published game is live',
      { run_state: 'failed', run_detail: { error_code: 'declined' }, visibility: 'published' },
      { kind: 'live' },
    ],
    ['published, rounded playing now', { visibility: 'published', playing_now: 4.6 }, { kind: 'live', playingNow: 5 }],
    ['published, negative playing now is 0', { visibility: 'published', playing_now: -2 }, { kind: 'live', playingNow: 0 }],
    ['private', { visibility: 'private' }, { kind: 'private', playingNow: 0 }],
    ['anything else is a draft', { visibility: 'archived' }, { kind: 'draft' }],
  ] as const)('%s', (_name, over, expected) => {
    expect(cardStatus(game(over as Partial<CreatorGame>))).toMatchObject(expected);
  });

  it('progress reads steps only as positive rounded numbers', () => {
    expect(buildProgress({ step: 2.4, steps: 0 })).toEqual({ step: 2, steps: undefined, progress: undefined });
  });
});

describe('recently played action', () => {
  const now = Date.parse('2026-06-20T12:00:00Z');
  const day = (n: number) => new Date(now - n * 86_400_000).toISOString();
  it.each([
    ['played 8 days ago, nothing new', { last_played_at: day(8) }, 0, 'play'],
    ['played yesterday', { last_played_at: day(1) }, 0, 'continue'],
    ['5 people playing now', { last_played_at: day(1), playing_now: 5 }, 5, 'join'],
    ['updated since the last play', { last_played_at: day(1), updated_since_last_play: true }, 0, 'play'],
    ['one person playing does not qualify', { last_played_at: day(1) }, 1, 'continue'],
    ['no play time', { last_played_at: null }, 0, 'play'],
  ] as const)('%s', (_name, row, live, expected) => {
    expect(recentAction(row, liveCountQualifies(live), now)).toBe(expected);
  });
});

describe('paging of saved and library lists', () => {
  it.each([
    ['a full address carries its cursor', 'https://api.example.test/api/me/saved/recent/?cursor=cD0yMA%3D%3D&x=1', 'cD0yMA=='],
    ['a bare cursor is used as given', 'abc123', 'abc123'],
    ['an empty value ends the list', '', null],
    ['no value ends the list', null, null],
  ])('%s', (_name, next, expected) => {
    expect(nextCursor(next)).toBe(expected);
  });

  it('merges pages in order without repeating a game that moved to a later page', () => {
    const pages = [
      { results: [{ id: 3 }, { id: 2 }] },
      { results: [{ id: 2 }, { id: 1 }] },
      { results: [] },
      { results: [{ id: 3 }, { id: 0 }] },
    ];
    expect(mergePages(pages, (r) => r.id).map((r) => r.id)).toEqual([3, 2, 1, 0]);
  });
});

describe('team tab', () => {
  const viewer = { id: 9, username: 'me' };
  const team = (id: number, over: Partial<TeamGame>): TeamGame => ({
    id,
    name: `g${id}`,
    play_count: 0,
    organization_sharing: 'organization',
    ...over,
  });
  const games = [
    team(1, { owner: { id: 2, username: 'zoe' }, play_count: 5, created_at: '2026-01-01T00:00:00Z' }),
    team(2, { owner: { id: 3, username: 'bo' }, play_count: 50, created_at: '2026-01-02T00:00:00Z' }),
    team(3, { owner: { id: 9, username: 'me' }, play_count: 500 }),
    team(4, { user: 'me', play_count: 400 }),
    team(5, { owner: { id: 4, username: 'al' }, organization_sharing: 'private', play_count: 99 }),
    team(6, { owner: { id: 4, username: 'al' }, play_count: 5, created_at: '2026-01-03T00:00:00Z' }),
  ];
  it.each([
    ['plays', [2, 6, 1]],
    ['newest', [6, 2, 1]],
  ] as const)('sorted by %s, shared games of others only', (sort, ids) => {
    expect(teamGames(games, viewer, sort).map((g) => g.id)).toEqual(ids);
  });
  it('a play count that is not a number makes the answer invalid', () => {
    expect(() => teamGames([...games, team(7, { play_count: '12' })], viewer, 'plays')).toThrow(InvalidTeamLibraryError);
  });
  it('lists distinct creators sorted', () => {
    expect(teamCreators(games)).toEqual(['al', 'bo', 'me', 'zoe']);
  });
});

describe('pins, redirects and play addresses', () => {
  it.each([
    ['pin adds at the end', [1, 2], 3, true, [1, 2, 3]],
    ['pin of a pinned game moves it last', [1, 2, 3], 1, true, [2, 3, 1]],
    ['unpin removes', [1, 2, 3], 2, false, [1, 3]],
    ['a seventh pin never sends more than six ids', [1, 2, 3, 4, 5, 6], 7, true, [1, 2, 3, 4, 5, 6]],
  ])('%s', (_name, current, id, pin, expected) => {
    expect(pinnedAfter(current, id, pin)).toEqual(expected);
  });

  it.each([
    ['nothing at all, no organization', { all: 0, plans: 0, archived: 0 }, false, true],
    ['nothing, but in an organization', { all: 0, plans: 0, archived: 0 }, true, false],
    ['only a plan', { all: 0, plans: 1, archived: 0 }, false, false],
    ['only archived games', { all: 0, plans: 0, archived: 2 }, false, false],
    ['counts not read yet', undefined, false, false],
  ])('library redirect: %s', (_name, counts, org, expected) => {
    expect(libraryIsEmpty(counts, org)).toBe(expected);
  });

  it.each([
    ['slug without public id goes to the store page', { id: 1, slug: 'sky', public_id: null }, '/game/sky'],
    ['public id goes to the play address', { id: 1, slug: 'sky', public_id: 'p1', play_url: '/play/p1' }, '/play/p1'],
    ['an outside play address is not followed', { id: 7, public_id: 'p1', play_url: 'https://evil.example/x' }, '/play/7'],
  ])('%s', (_name, g, expected) => {
    expect(playAddress(g)).toBe(expected);
  });
});
