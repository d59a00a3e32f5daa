import { failingChecks, finishSection, gameLink, overviewState, storePath } from './overviewRules';

describe('the overview', () => {
  it.each([
    ['a private game with players is live', { visibility: 'private', players_total: 4 }, 0, 'live'],
    ['a published game without players is live', { visibility: 'published', players_total: 0 }, 0, 'live'],
    ['a draft played this week is live', { visibility: 'draft' }, 2, 'live'],
    ['a draft nobody played is new', { visibility: 'draft', players_total: 0 }, 0, 'new'],
    ['non-finite figures are no players', { visibility: 'private', players_total: NaN }, Infinity, 'new'],
    ['no game is new', null, 0, 'new'],
  ])('%s', (_name, game, week, state) => {
    expect(overviewState(game, week)).toBe(state);
  });

  it.each([
    ['everything there', { description: 'A', tagline: 'B', poster_image: 'p.png', classified_category: 'puzzle' }, [], 'information'],
    ['only the poster missing', { description: 'A', tagline: 'B', classified_category: 'puzzle' }, ['poster'], 'media'],
    ['poster and category missing', { description: 'A', tagline: 'B' }, ['poster', 'category'], 'information'],
    [
      'blank text counts as missing',
      { description: '  ', tagline: 'B', poster_image: 'p', classified_category: 'c' },
      ['description'],
      'information',
    ],
    ['nothing at all', null, ['description', 'tagline', 'poster', 'category'], 'information'],
  ])('store checks: %s', (_name, fields, failing, section) => {
    expect(failingChecks(fields)).toEqual(failing);
    expect(finishSection(failingChecks(fields))).toBe(section);
  });

  it.each([
    [
      'a published game uses its own address',
      { visibility: 'published', address: 'https://demo.korvel.example/', store_url: '/g/demo' },
      'demo.korvel.example',
    ],
    [
      'an unpublished game uses its store page, made absolute',
      { visibility: 'private', address: 'https://demo.korvel.example', store_url: '/g/demo' },
      'korvel.example/g/demo',
    ],
    ['else the play address', { visibility: 'draft', play_url: '/play/301' }, 'korvel.example/play/301'],
    ['a script address is no link', { visibility: 'draft', play_url: 'javascript:alert(1)' }, null],
    ['without addresses, its play page', { id: 7, visibility: 'draft' }, 'korvel.example/play/7'],
    ['nothing is no link', {}, null],
  ])('link: %s', (_name, game, shown) => {
    expect(gameLink(game, 'https://korvel.example')?.shown ?? null).toBe(shown);
  });

  it.each([
    ['/g/demo', '/g/demo'],
    ['//evil.example/x', null],
    ['https://evil.example/x', null],
    [null, null],
  ])('store path %s', (url, path) => {
    expect(storePath({ store_url: url })).toBe(path);
  });
});
