// The interface languages in the real desktop window: the Korean sign-in page draws its
// Hangul with a real face, not as empty boxes.
import assert from 'node:assert/strict';
import { localeTexts, missingGlyphs, readableTexts } from './harness/locales.mjs';

export default function languages(t) {
  t.test('the Korean sign-in page shows Hangul glyphs in the window', async (w) => {
    const auth = localeTexts('ko', 'auth');
    await w.open('/ko/login');
    await w.waitFor('h1', { text: auth['panel.signin.heading'] });
    assert.equal(await w.eval(() => document.documentElement.lang), 'ko');
    const texts = await w.eval(readableTexts);
    assert.ok(texts.includes(auth['panel.signin.subheading']), texts.join(' | '));
    const hangul = [...new Set(texts.join(''))].filter((ch) => /\p{Script=Hangul}/u.test(ch));
    assert.ok(hangul.length > 20, `${hangul.length} Hangul characters on the page`);
    assert.deepEqual(await w.eval(missingGlyphs, { chars: hangul, selector: 'h1' }), [], 'Hangul drawn as empty boxes');
    // The measure tells a character no face has from a drawn one in this web view too.
    assert.deepEqual(await w.eval(missingGlyphs, { chars: ['\u{F0001}', hangul[0]], selector: 'h1' }), ['\u{F0001}']);
    await w.screenshot('window-language-ko-login');
  });
}
