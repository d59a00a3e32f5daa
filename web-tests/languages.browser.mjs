// The interface languages in a real browser: sign-in pages that read wholly in the
// address's language and draw every character, and the language kept when a signed-in
// visitor is sent on.
import assert from 'node:assert/strict';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { localeTexts, missingGlyphs, readableTexts } from './harness/locales.mjs';
import { waitPath } from './harness/waits.mjs';

const NAMESPACES = ['auth', 'common', 'kit'];
// Names that stay as they are in every language, and the key of a keyboard shortcut
// (the notifications region's "alt+T").
const NAMES = new Set(['Korvel', 'Google', 'Discord', 'alt']);
// The face the document's language picks for Han and Hangul.
const CJK_FACE = { zh: 'Noto Sans CJK SC', ja: 'Noto Sans CJK JP', ko: 'Noto Sans CJK KR' };

const PAGES = [
  { path: '/ru/login', language: 'ru', heading: 'panel.signin.heading', title: 'title.login' },
  { path: '/ja/register', language: 'ja', heading: 'panel.signup.heading', title: 'title.register' },
  { path: '/ko/forgot-password', language: 'ko', heading: 'forgot.title', title: 'title.forgotPassword' },
  { path: '/zh/login', language: 'zh', heading: 'panel.signin.heading', title: 'title.login' },
  { path: '/pt-BR/register', language: 'pt-BR', heading: 'panel.signup.heading', title: 'title.register' },
];

/** English texts that the language words differently (a text both share is no leftover). */
function englishOnly(language) {
  const english = new Set();
  for (const ns of NAMESPACES) {
    const en = localeTexts('en', ns);
    const own = localeTexts(language, ns);
    for (const [key, text] of Object.entries(en)) if (own[key] !== text) english.add(text);
  }
  return english;
}

export default function languages(t) {
  t.test('sign-in pages read wholly in the address language, every character drawn', async (h) => {
    for (const { path, language, heading, title } of PAGES) {
      const auth = localeTexts(language, 'auth');
      const { page } = await h.open(path);
      await page.getByRole('heading', { name: auth[heading] }).waitFor();
      assert.equal(await page.title(), auth[title], path);
      assert.equal(await page.evaluate(() => document.documentElement.lang), language, path);

      const texts = await page.evaluate(readableTexts);
      const english = englishOnly(language);
      assert.deepEqual(
        texts.filter((text) => english.has(text)),
        [],
        `${path}: English texts left`,
      );
      if (language !== 'pt-BR') {
        const latin = texts.flatMap((text) => text.match(/[A-Za-z]{2,}/g) ?? []).filter((word) => !NAMES.has(word));
        assert.deepEqual(latin, [], `${path}: Latin words left`);
      }

      const chars = [...texts.join('')].filter((ch) => ch > '\u007f' && ch.trim());
      assert.ok(chars.length > 0, `${path}: no characters outside ASCII`);
      assert.deepEqual(await page.evaluate(missingGlyphs, { chars, selector: 'h1' }), [], `${path}: characters drawn as empty boxes`);
      // The measure itself tells a missing glyph (a private-use character) from a drawn one.
      assert.deepEqual(await page.evaluate(missingGlyphs, { chars: ['\u{F0001}', chars[0]], selector: 'h1' }), ['\u{F0001}']);
      if (CJK_FACE[language]) {
        const family = await page.evaluate(() => getComputedStyle(document.querySelector('h1')).fontFamily);
        assert.ok(family.includes(CJK_FACE[language]), `${path}: ${family}`);
      }
      await h.screenshot(page, `language-${language}${path.slice(path.indexOf('/', 1)).replace(/\//g, '-')}`);
    }
  });

  t.test('a signed-in visitor keeps the address language; the document follows the language shown', async (h) => {
    const { page } = await h.open(null, { init: { fn: (key) => localStorage.setItem('auth_token', key), arg: SEED_KEY } });
    await page.goto(`${h.site.origin}/ru/login`);
    await waitPath(page, '/ru/home');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'ru');

    await page.goto(`${h.site.origin}/pt-BR/register`);
    await waitPath(page, '/pt-BR/home');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'pt-BR');

    // An address without a language is the default language's page.
    await page.goto(`${h.site.origin}/help`);
    await page.getByRole('heading', { name: 'Help Guide', exact: true }).waitFor();
    await page.waitForFunction(() => document.documentElement.lang === 'en');
    assert.equal(await page.evaluate(() => localStorage.getItem('drevik_language')), 'en');
  });
}
