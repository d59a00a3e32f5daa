import { describe, expect, it } from 'vitest';
import { NoPromptForService, SERVICES, servicePrompt } from './catalogue';
import { claimOf, CLOUD_SAVE_LINE, liveOf, type ClaimInputs } from './claims';
import { addPending, readPending, settlePending } from './pending';
import { serviceSections } from './useGameServices';

const none: ClaimInputs = { roster: null, address: null, source: null, summary: null };
const byId = (id: string) => SERVICES.find((s) => s.id === id)!;

describe('service claims', () => {
  it.each([
    ['leaderboards', { ...none, roster: { available: true, boards: [{ id: 'b' }] } }, 'declaration'],
    ['leaderboards', { ...none, roster: { available: false, boards: [{ id: 'b' }] } }, null],
    ['achievements', { ...none, roster: { available: true, achievements: [{ name: 'a' }] } }, 'declaration'],
    ['multiplayer', { ...none, roster: { available: false }, summary: { multiplayer: { enabled: true, max_players: 4 } } }, 'declaration'],
    [
      'multiplayer',
      { ...none, roster: { available: true, multiplayer: { enabled: false } }, summary: { multiplayer: { enabled: true } } },
      null,
    ],
    ['vanity-address', { ...none, address: 'orbit.korvel.example' }, 'platform'],
    [
      'cloud-saving',
      { ...none, source: { readable: true, matches: [{ path: 'src/a.js', line: 'await korvel.db.set ("k", v)' }] } },
      'source',
    ],
    ['cloud-saving', { ...none, source: { readable: true, matches: [{ path: 'src/a.js', line: 'db.settings()' }] } }, null],
    ['cloud-saving', { ...none, source: { readable: false, matches: [] } }, null],
  ] as const)('%s from %j: %s', (id, inputs, via) => {
    expect(claimOf(id, inputs as ClaimInputs)).toEqual({ claimed: via !== null, via });
  });

  it('the line probe matches every store call', () => {
    for (const call of ['get', 'set', 'list', 'collection', 'remove', 'delete']) expect(CLOUD_SAVE_LINE.test(`x.db.${call}(1)`)).toBe(true);
    expect(CLOUD_SAVE_LINE.test('x.db.update(1)')).toBe(false);
  });

  it('live summaries', () => {
    const roster = {
      available: true,
      boards: [{ id: 'a' }, { id: 'b' }],
      standings: [{ id: 'a', entries: Array.from({ length: 10 }, (_, i) => ({ name: `p${i}`, score: 12480 - i })) }],
      achievements: [{ name: 'One' }, { name: 'Hidden', secret: true }, { name: 'Two' }, { name: 'Three' }, { name: 'Four' }],
    };
    expect(liveOf('leaderboards', { ...none, roster })).toMatchObject({
      boards: 2,
      scores: 10,
      more: true,
      leaders: [{ name: 'p0', score: '12,480' }, { name: 'p1' }, { name: 'p2' }],
    });
    expect(liveOf('achievements', { ...none, roster })).toEqual({ count: 5, names: ['One', 'Two', 'Three'] });
    expect(
      liveOf('multiplayer', { ...none, roster: { available: false }, summary: { multiplayer: { enabled: true, max_players: 4 } } }),
    ).toEqual({ maxPlayers: 4 });
  });

  it('sections put claimed services first; a failed input marks its unclaimed rows unsure', () => {
    const sections = serviceSections(
      { ...none, roster: { available: true, achievements: [{ name: 'a' }] } },
      { roster: false, source: true, vanity: false },
    );
    expect(sections.map((s) => [s.group, s.rows.map((r) => r.service.id), s.liveCount])).toEqual([
      ['play', ['achievements', 'multiplayer', 'leaderboards'], 1],
      ['basics', ['cloud-saving', 'vanity-address'], 0],
    ]);
    expect(sections[1].rows.find((r) => r.service.id === 'cloud-saving')?.unsure).toBe(true);
    expect(sections[1].rows.find((r) => r.service.id === 'vanity-address')?.unsure).toBe(false);
  });
});

describe('service prompts', () => {
  it('asks in four parts', () => {
    const lines = servicePrompt(byId('cloud-saving')).split('\n');
    expect(lines[0]).toBe('I’d like to add cloud saving to my game.');
    expect(lines[1]).toBe('');
    expect(lines[2]).toMatch(/^Work out what is worth saving yourself.*Just the saving, please\.$/);
    expect(lines[4]).toBe('Keep everything web-safe, leave the game playable the whole way through, and rebuild it when you are done.');
  });
  it('a manual service has no prompt', () => {
    expect(() => servicePrompt(byId('vanity-address'))).toThrow(NoPromptForService);
  });
});

describe('pending additions', () => {
  const now = 10_000_000;
  it('drops malformed and hour-old entries', () => {
    const raw = [
      { gameId: 1, serviceId: 'multiplayer', sentAt: now - 61 * 60_000 },
      { gameId: 1, serviceId: 'leaderboards', sentAt: now - 59 * 60_000 },
      { gameId: '1', serviceId: 'x', sentAt: now },
      null,
    ];
    expect(readPending(raw, now)).toEqual([{ gameId: 1, serviceId: 'leaderboards', sentAt: now - 59 * 60_000 }]);
    expect(readPending('nope', now)).toEqual([]);
  });
  it('adding replaces the same service; settling drops entries sent up to a time', () => {
    let list = addPending([], { gameId: 1, serviceId: 'a', sentAt: 1 });
    list = addPending(list, { gameId: 1, serviceId: 'a', sentAt: 5 });
    list = addPending(list, { gameId: 2, serviceId: 'a', sentAt: 2 });
    expect(list).toHaveLength(2);
    expect(settlePending(list, 1, 4)).toHaveLength(2);
    expect(settlePending(list, 1, 5)).toEqual([{ gameId: 2, serviceId: 'a', sentAt: 2 }]);
  });
});

describe('service card links and the address preview', () => {
  it.each([
    ['multiplayer', { id: 7, slug: 'moon-miner' }, { href: '/game/moon-miner', external: true }],
    ['leaderboards', { id: 7, slug: null }, null],
    ['cloud-saving', { id: 7 }, { href: '/studio/7/settings/advanced#reset-test-data', external: false }],
    ['vanity-address', { id: 7 }, { href: '/studio/7/settings/information#web-address', external: false }],
  ] as const)('%s of %o is managed at %o', async (id, game, link) => {
    const { manageLink } = await import('./catalogue');
    expect(manageLink(id, game)).toEqual(link);
  });

  it.each([
    ['Moon Miner!', 'moon-miner'],
    ['--Über  Game--', 'ber-game'],
    ['', 'your-game'],
    ['***', 'your-game'],
    ['a very long game name that goes on and on', 'a-very-long-game-name-th'],
  ])('%s reads %s', async (name, label) => {
    const { addressLabel } = await import('./catalogue');
    expect(addressLabel(name)).toBe(label);
  });
});
