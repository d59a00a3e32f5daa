import { describe, expect, it } from 'vitest';
import { gameLabel, matchesSearch, pickableGames, restoredReferences, thumbnailOf, type OwnGame } from './referenceGames';

const game = (id: number, extra: Partial<OwnGame> = {}): OwnGame => ({
  id,
  name: `G${id}`,
  engine_game_name: `g${id}`,
  organization: null,
  ...extra,
});

describe('pickableGames', () => {
  it.each([
    ['the open game itself', game(1), false],
    ['another game of the same (no) organization', game(2), true],
    ['a game of another organization', game(3, { organization: { id: 9 } }), false],
    ['a game never built (no engine name)', game(4, { engine_game_name: null }), false],
    ['a game in the readable store', game(5, { storage_backend: 'spaces_v3' }), true],
    ['a game in an older store', game(6, { storage_backend: 'legacy_s3' }), false],
  ])('%s', (_, g, kept) => {
    expect(pickableGames([g], { gameId: 1, organizationId: null })).toHaveLength(kept ? 1 : 0);
  });

  it('keeps only the organization of the open game when it has one', () => {
    const list = [game(2, { organization: { id: 7 } }), game(3), game(4, { organization: { id: 8 } })];
    expect(pickableGames(list, { gameId: 1, organizationId: 7 }).map((g) => g.id)).toEqual([2]);
  });
});

describe('matchesSearch', () => {
  it.each([
    ['Cave Runner', '', true],
    ['Cave Runner', 'runner', true],
    ['Cave Runner', 'RUNNER   cave', true],
    ['Cave Runner', 'cave miner', false],
    ['Moon Miner', 'moo', true],
  ])('%s ~ %j', (name, query, hit) => expect(matchesSearch(name, query)).toBe(hit));
});

describe('naming and restoring', () => {
  it('names a game by its name, else its engine name, else its id', () => {
    expect([gameLabel(game(1)), gameLabel(game(2, { name: '' })), gameLabel(game(3, { name: null, engine_game_name: null }))]).toEqual([
      'G1',
      'g2',
      '3',
    ]);
  });

  it('shows only https thumbnails', () => {
    expect(thumbnailOf(game(1, { thumbnail_url: 'javascript:alert(1)', icon_image_url: 'https://cdn.test/i.png' }))).toBe(
      'https://cdn.test/i.png',
    );
    expect(thumbnailOf(game(1, { thumbnail_url: 'http://cdn.test/i.png' }))).toBeNull();
  });

  it('restores at most two well-formed games from a returned prompt', () => {
    expect(restoredReferences([{ id: 2, name: 'A' }, { id: 'x' }, null, { id: 3 }, { id: 4, name: 'C' }])).toEqual([
      { id: 2, name: 'A', thumbnail: null },
      { id: 3, name: '3', thumbnail: null },
    ]);
    expect(restoredReferences('nope')).toEqual([]);
  });
});
