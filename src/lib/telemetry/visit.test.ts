import { createSafeStorage } from '../storage/safeStorage';
import { MemoryStorage } from '../../test/memoryStorage';
import { derivedSurface, entryClick, externalReferrer, isPlayPath, recordVisit } from './visit';

const session = () => {
  const backing = new MemoryStorage();
  return createSafeStorage(() => backing as unknown as Storage);
};

describe('the visit', () => {
  it.each([
    ['https://news.example/a', 'https://news.example/a'],
    ['https://korvel.example/play', undefined],
    ['https://docs.maker.example/x', undefined],
    ['http://localhost:5173/', undefined],
    ['not a url', undefined],
    ['', undefined],
    [`https://news.example/${'x'.repeat(600)}`, `https://news.example/${'x'.repeat(600)}`.slice(0, 500)],
  ])('referrer %j is recorded as %j', (referrer, want) => {
    expect(externalReferrer(referrer, 'korvel.example', ['maker.example'])).toBe(want);
  });

  it('records the landing once per session, keys cut to 40, secrets masked', () => {
    const s = session();
    const first = recordVisit(
      {
        href: `https://korvel.example/invite/abc?utm_source=${'n'.repeat(50)}&src=undefined&utm_campaign=spring`,
        referrer: 'https://news.example/',
      },
      s,
    );
    expect(first).toEqual({
      landing_path: '/invite/:token',
      referrer: 'https://news.example/',
      utm_source: 'n'.repeat(40),
      utm_campaign: 'spring',
    });
    expect(recordVisit({ href: 'https://korvel.example/other?utm_source=x', referrer: '' }, s)).toEqual(first);
  });

  it('a visit from its own host has no referrer', () => {
    expect(recordVisit({ href: 'https://korvel.example/play', referrer: 'https://korvel.example/home' }, session())).toEqual({
      landing_path: '/play',
    });
  });
});

describe('entry surfaces', () => {
  it.each([
    ['/play/123', true],
    ['/play/charts', false],
    ['/play/tag/rpg', false],
    ['/game/moon/play', true],
    ['/game/moon', false],
    ['/launch/9', true],
  ])('%s is a play page: %s', (path, want) => {
    expect(isPlayPath(path)).toBe(want);
  });

  it.each([
    ['/home', 'home'],
    ['/ru/play', 'play'],
    ['/play/search', 'search'],
    ['/play/tag/rpg', 'category'],
    ['/play/charts', 'charts'],
    ['/game/moon', 'storefront'],
    ['/u/ada', 'profile'],
    ['/studio/4/share', 'studio_share'],
    ['/settings', 'other'],
  ])('a card clicked on %s comes from %s', (path, want) => {
    expect(derivedSurface(path)).toBe(want);
  });

  it.each([
    ['a plain click in a marked rail', '<div data-entry-surface="rail:top"><a href="/play/7" id="a">x</a></div>', {}, 'rail:top'],
    ['a plain click elsewhere (on the home page)', '<a href="/play/7" id="a">x</a>', {}, 'home'],
    ['a click with ctrl', '<a href="/play/7" id="a">x</a>', { ctrlKey: true }, null],
    ['a link to a new tab', '<a href="/play/7" target="_blank" id="a">x</a>', {}, null],
    ['a link to another site', '<a href="https://elsewhere.example/play/7" id="a">x</a>', {}, null],
    ['a link to a listing', '<a href="/play/charts" id="a">x</a>', {}, null],
  ])('%s', (_label, html, modifiers, want) => {
    document.body.innerHTML = html;
    const s = session();
    const a = document.getElementById('a')!;
    const event = new MouseEvent('click', { bubbles: true, button: 0, ...modifiers });
    Object.defineProperty(event, 'target', { value: a });
    entryClick(event, window, s);
    const held = s.getJson<{ surface: string }>('korvel.entry_surface.v1');
    expect(held?.surface ?? null).toBe(want);
  });
});
