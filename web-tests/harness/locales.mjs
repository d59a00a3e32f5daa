// Helpers of the language tests: the shipped texts, a page's readable texts, glyphs that
// a page cannot draw, and a locale file served with some texts left out.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { ROOT } from './harness.mjs';

/** The texts of one language's namespace as shipped. */
export function localeTexts(language, namespace) {
  return JSON.parse(readFileSync(path.join(ROOT, 'public', 'locales', language, `${namespace}.json`), 'utf8'));
}

/**
 * Every text a reader meets on the page: the title, the text of rendered elements and
 * the placeholders, labels, titles and alternative texts. Runs in the page.
 */
export function readableTexts() {
  const texts = [document.title];
  const rendered = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) {
    const node = walker.currentNode;
    const el = node.parentElement;
    if (!el || el.closest('script, style, noscript, template') || !rendered(el)) continue;
    texts.push(node.textContent);
  }
  for (const el of document.body.querySelectorAll('[placeholder], [aria-label], [title], img[alt]')) {
    if (!rendered(el)) continue;
    for (const name of ['placeholder', 'aria-label', 'title', 'alt']) if (el.hasAttribute(name)) texts.push(el.getAttribute(name));
  }
  return texts.map((t) => t.replace(/\s+/g, ' ').trim()).filter(Boolean);
}

/**
 * The characters of `chars` that the font stack of the element at `selector` cannot draw: each is drawn on
 * a canvas and compared with a code point no font has (the missing-glyph box) and with
 * nothing at all. Runs in the page (a browser or the desktop window's web view).
 */
export function missingGlyphs({ chars, selector = 'body' }) {
  const family = getComputedStyle(document.querySelector(selector)).fontFamily;
  const canvas = document.createElement('canvas');
  canvas.width = 48;
  canvas.height = 48;
  const g = canvas.getContext('2d', { willReadFrequently: true });
  const draw = (ch) => {
    g.clearRect(0, 0, 48, 48);
    g.font = `32px ${family}`;
    g.fillText(ch, 4, 36);
    const alpha = g.getImageData(0, 0, 48, 48).data;
    let hash = 0;
    let ink = 0;
    for (let i = 3; i < alpha.length; i += 4) {
      hash = (hash * 31 + alpha[i]) | 0;
      if (alpha[i]) ink++;
    }
    return { print: `${hash}:${ink}`, ink };
  };
  // Unassigned and private-use code points: no face draws them.
  const boxes = new Set(['\u0378', '\uE000'].map((ch) => draw(ch).print));
  return [...new Set(chars)].filter((ch) => {
    const { print, ink } = draw(ch);
    return ink === 0 || boxes.has(print);
  });
}

/** Serves one locale file with the given keys left out, as a file missing them would. */
export async function serveWithout(page, language, namespace, keys) {
  await page.route(`**/locales/${language}/${namespace}.json*`, async (route) => {
    const response = await route.fetch();
    const texts = await response.json();
    for (const key of keys) delete texts[key];
    await route.fulfill({ response, json: texts });
  });
}
