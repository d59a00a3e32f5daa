import { describe, expect, it } from 'vitest';
import { fieldErrors } from './EditProfileModal';
import {
  BadLinkError,
  displayedPlays,
  gameCount,
  linkService,
  linkText,
  normaliseProfile,
  normaliseTypedLink,
  personJsonLd,
  profileSaveBody,
  renderableLink,
  showsHandle,
} from './profile';

describe('links drawn on a profile are checked again', () => {
  it.each([
    ['https', 'https://grace.example.test/games', 'https://grace.example.test/games'],
    ['plain http', 'http://grace.example.test/', 'http://grace.example.test/'],
    ['script scheme', 'javascript:alert(1)', null],
    ['script scheme in disguise', ' JaVaScRiPt:alert(1)', null],
    ['data address', 'data:text/html,<script>alert(1)</script>', null],
    ['mail address', 'mailto:me@example.test', null],
    ['a bare word', 'grace', null],
    ['protocol-relative', '//evil.example/x', null],
    ['not a string', 42, null],
  ])('%s', (_name, url, expected) => {
    expect(renderableLink(url)?.href ?? null).toBe(expected);
  });

  it('only drawable links reach sameAs', () => {
    const p = normaliseProfile({
      username: 'grace',
      display_name: 'Grace H.',
      bio: ' Loops. ',
      links: [{ url: 'https://a.example.test/x' }, { url: 'javascript:alert(1)' }, { url: 'http://b.example.test' }, { label: 'no url' }],
    });
    const data = personJsonLd(p, 'https://korvel.example/u/grace');
    expect(data.sameAs).toEqual(['https://a.example.test/x', 'http://b.example.test/']);
    expect(data).toMatchObject({ '@type': 'Person', name: 'Grace H.', alternateName: 'grace', description: 'Loops.' });
    expect(data).not.toHaveProperty('image');
  });
});

describe('links typed in the edit form', () => {
  it.each([
    ['a host and path gets the secure scheme', 'youtube.com/@me', 'https://youtube.com/@me'],
    ['a full address is kept', 'http://me.example.test/a', 'http://me.example.test/a'],
    ['blank is skipped', '   ', null],
  ])('%s', (_name, typed, expected) => {
    expect(normaliseTypedLink(typed)).toBe(expected);
  });

  it.each([
    ['a bare word without a dot', 'mychannel'],
    ['another scheme', 'ftp://files.example.test/'],
    ['a script scheme', 'javascript:alert(1)'],
    ['over 300 characters', `https://a.example.test/${'x'.repeat(290)}`],
  ])('refuses %s', (_name, typed) => {
    expect(() => normaliseTypedLink(typed)).toThrow();
  });

  it('a save names the bad row and sends nothing else', () => {
    const draft = {
      display_name: 'x',
      bio: '',
      links: [
        { label: '', url: 'ok.example.test' },
        { label: 'bad', url: 'nodot' },
      ],
    };
    expect(() => profileSaveBody(draft)).toThrow(BadLinkError);
    try {
      profileSaveBody(draft);
    } catch (error) {
      expect((error as BadLinkError).index).toBe(1);
    }
  });

  it('a save trims, collapses the name, skips empty addresses and drops empty labels', () => {
    expect(
      profileSaveBody({
        display_name: '  Grace   \t Hopper ',
        bio: '  hello  ',
        links: [
          { label: '  Site ', url: 'grace.example.test' },
          { label: 'empty', url: '' },
          { label: '', url: 'https://x.example.test/' },
        ],
      }),
    ).toEqual({
      display_name: 'Grace Hopper',
      bio: 'hello',
      links: [{ label: 'Site', url: 'https://grace.example.test' }, { url: 'https://x.example.test/' }],
    });
  });
});

describe('how a link and a profile read', () => {
  it.each([
    [{ url: 'https://www.youtube.com/@me/' }, 'youtube.com/@me', 'youtube'],
    [{ url: 'https://grace.example.test' }, 'grace.example.test', 'link'],
    [{ label: ' My channel ', url: 'https://twitch.tv/me' }, 'My channel', 'twitch'],
    [{ url: 'https://notgithub.com/x' }, 'notgithub.com/x', 'link'],
    [{ url: 'https://gist.github.com/x' }, 'gist.github.com/x', 'github'],
  ])('%j', (link, text, service) => {
    expect(linkText(link)).toBe(text);
    expect(linkService(link.url)).toBe(service);
  });

  it.each([
    [
      'stats from the answer',
      { username: 'a', stats: { live_games: 2, players_total: 9, followers: 3, following: 1 } },
      { live_games: 2, players_total: 9, followers: 3, following: 1 },
    ],
    [
      'older counts without stats',
      { username: 'a', games_count: 4, follower_count: 7, following_count: 2 },
      { live_games: 4, players_total: 0, followers: 7, following: 2 },
    ],
  ])('%s', (_name, body, stats) => {
    expect(normaliseProfile(body).stats).toEqual(stats);
  });

  it('reads the bio from its older name and games from the pinned list', () => {
    const p = normaliseProfile({ username: 'a', biography: 'old bio', pinned_games: [{ id: 1, name: 'x' }], stats: { live_games: 0 } });
    expect(p.bio).toBe('old bio');
    expect(gameCount(p)).toBe(1);
  });

  it.each([
    [{ display_name: 'grace', username: 'grace' }, false],
    [{ display_name: null, username: 'grace' }, false],
    [{ display_name: 'Grace H.', username: 'grace' }, true],
  ])('handle shown for %j: %s', (p, expected) => {
    expect(showsHandle(p)).toBe(expected);
  });

  it('adds the adjustment of its one user to the play total', () => {
    const p = normaliseProfile({ username: 'featured', total_plays: 10 });
    expect(displayedPlays(p, { featured: 14000 })).toBe(14010);
    expect(displayedPlays({ ...p, username: 'other' }, { featured: 14000 })).toBe(10);
  });

  it.each([
    ['an errors object', { errors: { bio: ['Too long.', 'x'] } }, { bio: 'Too long.' }],
    ['top-level fields', { display_name: ['Taken.'], links: [{ url: ['Bad.'] }] }, { display_name: 'Taken.', links: '{"url":["Bad."]}' }],
    ['nothing usable', {}, {}],
  ])('field errors from %s', (_name, body, expected) => {
    expect(fieldErrors(body)).toEqual(expected);
  });
});
