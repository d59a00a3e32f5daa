import { describe, expect, it } from 'vitest';
import { campaignKeys, captureAttribution, contextTouch, sourceContext, srcValue, storedAttribution } from './attribution';

/** A cookie jar that keeps the last value set, as the browser would for one name and path. */
function jar() {
  const cookies = new Map<string, string>();
  const lines: string[] = [];
  return {
    lines,
    cookies: () => [...cookies].map(([k, v]) => `${k}=${v}`).join('; '),
    setCookie: (text: string) => {
      lines.push(text);
      const [pair] = text.split(';');
      const eq = pair.indexOf('=');
      cookies.set(pair.slice(0, eq), pair.slice(eq + 1));
    },
  };
}

describe('campaign keys', () => {
  it.each([
    ['?utm_source=news&utm_anything=x&page=2', { utm_source: 'news', utm_anything: 'x' }],
    ['?gclid=G&ScCid=S&_kx=K&ref=r&referrer=q&source=s', { gclid: 'G', ScCid: 'S', _kx: 'K', ref: 'r', referrer: 'q', source: 's' }],
    ['?utm_source=undefined&fbclid=', {}],
    ['?sccid=lower&UTM_SOURCE=upper', {}],
    ['?src=reddit', { src: 'reddit' }],
  ])('%s', (search, keys) => {
    expect(campaignKeys(search)).toEqual(keys);
  });

  it.each([
    ['tiktok?src=share', 'tiktok'],
    ['share?src=tiktok?src=share', 'tiktok'],
    ['share', 'share'],
    ['a?src=b', 'b'],
  ])('src %s -> %s', (raw, value) => {
    expect(srcValue(raw)).toBe(value);
  });
});

describe('attribution cookie', () => {
  const at = (href: string, referrer = '', now = Date.UTC(2026, 0, 2)) => ({ href, referrer, now });

  it('keeps the first touch and moves the last touch', () => {
    const j = jar();
    captureAttribution({ ...j, ...at('https://korvel.example/play?utm_source=news') });
    expect(j.lines[0]).toMatch(/^korvel_attribution=[^;]+; Max-Age=7776000; Path=\/; SameSite=Lax; Secure$/);
    // same host, or back from our own API host, without campaign keys: nothing changes
    expect(captureAttribution({ ...j, ...at('https://korvel.example/home', 'https://korvel.example/play') })).toBeNull();
    const own = { ownDomains: ['korvel.example'] };
    expect(captureAttribution({ ...j, ...own, ...at('https://korvel.example/oauth-callback', 'https://api.korvel.example/x') })).toBeNull();
    captureAttribution({ ...j, ...at('https://korvel.example/game/moon', 'https://forum.example/t/1?session=abc') });
    const stored = storedAttribution(j.cookies);
    expect(stored.first_touch).toMatchObject({ path: '/play', utm_source: 'news', captured_at: '2026-01-02T00:00:00.000Z' });
    expect(stored.last_touch).toMatchObject({ path: '/game/moon', referrer_hostname: 'forum.example' });
    expect(j.lines).toHaveLength(2);
  });

  it('never stores a key from the address', () => {
    const j = jar();
    captureAttribution({ ...j, ...at('http://korvel.example/reset-password/MQ/s3cret?utm_medium=mail&reset_token=s3cret#s3cret') });
    expect(j.lines[0]).not.toContain('Secure');
    const { last_touch } = storedAttribution(j.cookies);
    expect(JSON.stringify(last_touch)).not.toContain('s3cret');
    expect(last_touch).toMatchObject({ path: '/reset-password/:token', utm_medium: 'mail' });
  });

  it.each(['', 'not json', '%7B%22first_touch%22%3A5%7D', '%5B1%5D'])('reads damaged cookie %j as empty', (value) => {
    expect(storedAttribution(() => `korvel_attribution=${value}`)).toEqual({ first_touch: null, last_touch: null });
  });
});

describe('source context', () => {
  it('reduces stored touches and the referrer, and keeps the real referrer over a query key', () => {
    const touch = {
      url: 'https://korvel.example/invite/abc?utm_source=x',
      path: '/invite/abc',
      referrer: 'https://mail.example/inbox/42?id=7',
      utm_source: 'x',
    };
    expect(contextTouch(touch)).toEqual({ path: '/invite/:token', referrer: 'https://mail.example/inbox/42', utm_source: 'x' });
    const source = sourceContext('https://korvel.example/verify-email/k?referrer=friend&utm_campaign=c', 'https://news.example/a/b?q=1', {
      first_touch: touch,
      last_touch: null,
    });
    expect(source).toEqual({
      landing_page: '/verify-email/:token',
      referrer: 'https://news.example/a/b',
      referrer_domain: 'news.example',
      utm_campaign: 'c',
      first_touch: contextTouch(touch),
    });
  });
});

describe('attribution cookie size and masking', () => {
  const cookieBytes = (line: string) => new TextEncoder().encode(line.split(';')[0]).length;
  const manyKeys = (n: number, value: string) => Array.from({ length: n }, (_, i) => `utm_k${i}=${encodeURIComponent(value)}`).join('&');

  it.each([
    ['a plain campaign', 'https://korvel.example/play?utm_source=news&utm_campaign=spring', ''],
    ['forty long keys', `https://korvel.example/play?${manyKeys(40, 'x'.repeat(500))}`, 'https://forum.example/' + 'p/'.repeat(400)],
    ['keys that grow when escaped', `https://korvel.example/play?${manyKeys(30, '世界'.repeat(200))}&utm_source=${'é'.repeat(400)}`, ''],
    ['a long landing path', `https://korvel.example/${'deep/'.repeat(300)}?utm_source=a`, 'https://r.example/' + 'x'.repeat(3000)],
  ])('%s stays under 4 KB with both touches and keeps the campaign source', (_label, href, referrer) => {
    const j = jar();
    captureAttribution({ ...j, href, referrer, now: Date.UTC(2026, 0, 2) });
    captureAttribution({ ...j, href: href.replace('/play', '/again'), referrer, now: Date.UTC(2026, 0, 3) });
    for (const line of j.lines) expect(cookieBytes(line)).toBeLessThanOrEqual(4000);
    const stored = storedAttribution(j.cookies);
    expect(stored.first_touch?.captured_at).toBe('2026-01-02T00:00:00.000Z');
    expect(stored.last_touch?.captured_at).toBe('2026-01-03T00:00:00.000Z');
    if (href.includes('utm_source=')) expect(stored.last_touch?.utm_source).toBeTruthy();
  });

  it.each([
    ['/reset-password/MQ/s3cret?utm_source=mail&reset_token=s3cret', '/reset-password/:token'],
    ['/verify-email/s3cret?utm_source=mail', '/verify-email/:token'],
    ['/invite/s3cret?utm_source=mail&krv_pt=s3cret', '/invite/:token'],
    ['/play/_pt/s3cret/x?utm_source=mail', '/play/_pt/[Filtered]/x'],
  ])('secret segments of %s never reach the cookie', (path, masked) => {
    const j = jar();
    captureAttribution({ ...j, href: `https://korvel.example${path}`, referrer: `https://mail.example${path}`, now: 0 });
    expect(decodeURIComponent(j.lines[0])).not.toContain('s3cret');
    if (masked) expect(storedAttribution(j.cookies).last_touch?.path).toBe(masked);
  });
});
