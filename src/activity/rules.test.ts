import { describe, expect, it } from 'vitest';
import { actorLabel, countryName, failedBuildBody, rowTitle } from './rowText';
import {
  actorName,
  dayGroup,
  drawerWidth,
  feedItems,
  groupByDay,
  markRead,
  roomOf,
  sortRooms,
  upsertLive,
  validRoomId,
  type ActivityItem,
  type FeedPages,
} from './rules';

const item = (id: number, over: Partial<ActivityItem> = {}): ActivityItem => ({
  id,
  kind: 'game_live',
  category: 'players',
  is_read: false,
  ...over,
});
const pages = (...lists: ActivityItem[][]): FeedPages => ({
  pages: lists.map((results, i) => ({ results, next: i < lists.length - 1 ? String(i + 1) : null })),
  pageParams: lists.map((_, i) => i),
});
const ids = (d: FeedPages | undefined) => d?.pages.map((p) => p.results.map((r) => r.id));

describe('feed pages and live items', () => {
  it('merges pages without repeating an item that moved to a later page', () => {
    expect(feedItems(pages([item(5), item(4)], [item(4), item(3)], [], [item(2)])).map((i) => i.id)).toEqual([5, 4, 3, 2]);
  });

  it.each([
    ['a players item goes first in the all feed', 'players', 'all', [[9, 3, 2], [1]]],
    ['a players item goes first in the players feed', 'players', 'players', [[9, 3, 2], [1]]],
    ['a players item is not added to the ai feed', 'players', 'ai', [[3, 2], [1]]],
    ['an item already on page 2 moves to the front', 'ai', 'ai', [[1, 3, 2], []]],
  ] as const)('%s', (_name, category, filter, expected) => {
    const live = item(category === 'ai' ? 1 : 9, { category });
    expect(ids(upsertLive(pages([item(3), item(2)], [item(1)]), live, filter))).toEqual(expected);
  });

  it('a live item that no longer belongs to a feed is taken out of it', () => {
    expect(ids(upsertLive(pages([item(3, { category: 'ai' }), item(2)]), item(3, { category: 'players' }), 'ai'))).toEqual([[2]]);
  });

  it.each([
    ['a set of ids', { ids: new Set([3]) }, [false, true, false]],
    ['every item of a filter', { filter: 'ai' as const }, [true, false, true]],
    ['everything', { filter: 'all' as const }, [true, true, true]],
  ])('marks read %s', (_name, which, expected) => {
    const data = pages([item(1, { category: 'ai' }), item(3)], [item(5, { category: 'ai' })]);
    const after = markRead(data, which);
    expect(feedItems(after).map((i) => !!i.is_read)).toEqual(expected);
  });
});

describe('day groups', () => {
  const now = new Date(2026, 5, 20, 15, 0, 0);
  const at = (d: number, h: number) => new Date(2026, 5, d, h, 0, 0).toISOString();
  it.each([
    ['this morning', at(20, 0), 'today'],
    ['late yesterday', at(19, 23), 'yesterday'],
    ['early yesterday', at(19, 0), 'yesterday'],
    ['two days ago', at(18, 12), 'week'],
    ['six days before yesterday', at(13, 0), 'week'],
    ['seven days before yesterday', at(12, 23), 'earlier'],
    ['an unparseable time', 'soon', 'today'],
  ] as const)('%s', (_name, iso, group) => {
    expect(dayGroup(iso, now)).toBe(group);
  });

  it('groups consecutive items only', () => {
    const rows = [item(1, { updated_at: at(20, 9) }), item(2, { updated_at: at(19, 9) }), item(3, { updated_at: at(20, 8) })];
    expect(groupByDay(rows, now).map((g) => [g.group, g.items.map((i) => i.id)])).toEqual([
      ['today', [1]],
      ['yesterday', [2]],
      ['today', [3]],
    ]);
  });
});

describe('rooms and the drawer', () => {
  it.each([
    ['a chat item names its room', { kind: 'chat_message', data: { room_id: 'room-7' } }, 'room-7'],
    [
      'a chat item with a bad room id falls back to its link',
      { kind: 'chat_message', data: { room_id: '../x' }, url: '/activity?room=r2' },
      'r2',
    ],
    ['an /activity link with a room', { kind: 'game_live', url: '/activity/?room=r3' }, 'r3'],
    ['a link elsewhere', { kind: 'game_live', url: '/studio/1?room=r3' }, null],
    ['an outside /activity link', { kind: 'game_live', url: 'https://evil.example/activity?room=r3' }, null],
    ['a room id with a slash', { kind: 'game_live', url: '/activity?room=a/b' }, null],
  ])('%s', (_name, it_, expected) => {
    expect(roomOf(it_ as ActivityItem)).toBe(expected);
  });

  it.each([
    ['room-302', 'room-302'],
    ['', null],
    ['a b', null],
    ['%2e%2e', null],
    [42, null],
  ])('room id %j', (value, expected) => {
    expect(validRoomId(value)).toBe(expected);
  });

  it('puts unread rooms first, then the most recent, then the server order', () => {
    const r = (id: string, unread: number, at: string | null) => ({ room_id: id, unread, last_message: at ? { created_at: at } : null });
    const sorted = sortRooms([r('a', 0, '2026-01-01'), r('b', 0, null), r('c', 2, '2025-01-01'), r('d', 0, '2026-02-01'), r('e', 0, null)]);
    expect(sorted.map((x) => x.room_id)).toEqual(['c', 'd', 'a', 'b', 'e']);
  });

  it.each([
    [null, 400],
    ['', 400],
    ['wide', 400],
    ['450', 450],
    ['100', 340],
    ['9000', 560],
    ['-5', 340],
    ['401.6', 402],
  ])('stored drawer width %j reads as %i', (stored, width) => {
    expect(drawerWidth(stored)).toBe(width);
  });
});

describe('row titles', () => {
  const say = (key: string, vars: Record<string, string | number> = {}) => `${key}${JSON.stringify(vars)}`;
  const plural = (base: string, count: number, vars: Record<string, string | number> = {}) => `${base}#${count}${JSON.stringify(vars)}`;
  const grace = { username: 'grace', display_name: 'Grace H.' };
  const game = { id: 1, name: 'Sky' };
  it.each([
    [
      'a favourite folding 3 with one actor counts the others',
      { kind: 'game_favorite', count: 3, actors: [grace], game },
      'kinds.favoriteMany#2{"who":"Grace H.","game":"Sky"}',
    ],
    ['a single favourite', { kind: 'game_favorite', actors: [grace], game }, 'kinds.favorite{"who":"Grace H.","game":"Sky"}'],
    ['many followers', { kind: 'new_follower', count: 4, actors: [{ username: 'bo' }] }, 'kinds.followerMany#3{"who":"bo"}'],
    ['a chat item', { kind: 'chat_message', count: 2, game }, 'kinds.chat#2{"game":"Sky"}'],
    ['a failed build', { kind: 'ai_build_failed', game }, 'kinds.buildFailed{"game":"Sky"}'],
    ['a missing game uses the server title', { kind: 'ai_build_failed', title: 'Server says' }, 'Server says'],
    ['a missing actor uses the server title', { kind: 'game_comment', game, title: 'Server comment' }, 'Server comment'],
    ['loop milestones always use the server title', { kind: 'loop_milestone', game, title: 'Loop!' }, 'Loop!'],
    ['an unknown kind uses the server title', { kind: 'mystery', game, title: 'Something' }, 'Something'],
  ])('%s', (_name, over, expected) => {
    expect(rowTitle({ id: 1, ...over } as ActivityItem, say, plural)).toBe(expected);
  });

  it.each([
    [{ display_name: 'Grace H.', username: 'grace' }, 'Grace H.'],
    [{ username: 'grace' }, 'grace'],
    [{ anonymous: 'A player' }, 'A player'],
    [undefined, null],
  ])('actor %j', (actor, expected) => {
    expect(actorName(actor)).toBe(expected);
  });
});

describe('anonymous actors and failed builds', () => {
  const say = (key: string, vars: Record<string, string | number> = {}) =>
    ({ 'device.phone': 'a phone', 'device.tablet': 'a tablet', 'device.computer': 'a computer' })[key] ?? `${key}${JSON.stringify(vars)}`;
  it.each([
    [
      'mobile in XX: a guest on a phone',
      { anonymous: 'Guest 12', device: 'mobile', country: 'XX' },
      'en',
      'actor.guestOn{"device":"a phone"}',
    ],
    [
      'a player on a tablet in Brazil',
      { anonymous: 'a player from far', device: 'tablet', country: 'br' },
      'en',
      'actor.playerOnIn{"device":"a tablet","country":"Brazil"}',
    ],
    ['a guest with only a country', { anonymous: 'Guest', country: 'JP' }, 'en', 'actor.guestIn{"country":"Japan"}'],
    ['an unknown device and ZZ', { anonymous: 'Guest', device: 'toaster', country: 'ZZ' }, 'en', 'actor.guest{}'],
    ['no fields in English: the label itself', { anonymous: 'A player in Lisbon' }, 'en', 'A player in Lisbon'],
    ['no fields in another language: the plain word', { anonymous: 'A player in Lisbon' }, 'ru', 'actor.player{}'],
    ['a person', { username: 'grace', display_name: 'Grace H.' }, 'ru', 'Grace H.'],
  ])('%s', (_name, actor, lang, expected) => {
    expect(actorLabel(actor, lang, say)).toBe(expected);
  });

  it('names a country in the interface language', () => {
    expect(countryName('DE', 'de')).toBe('Deutschland');
    expect(countryName('Q1', 'en')).toBeNull();
  });

  it.each([
    ['a known code and no body', { error_code: 'at_capacity' }, '', 'failure.at_capacity{} failure.tail{}'],
    ['a body that repeats the reason', { error_code: 'stalled', reason: 'stall:' }, 'stall: worker 7', 'failure.stalled{} failure.tail{}'],
    ['a body of its own', { error_code: 'internal', reason: 'x' }, 'Your assets were too large.', 'Your assets were too large.'],
    ['an unknown code', { error_code: 'declined' }, '', ''],
  ])('failed build: %s', (_name, data, body, expected) => {
    expect(failedBuildBody({ data, body }, say)).toBe(expected);
  });
});
