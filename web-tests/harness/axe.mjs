// Accessibility check of a page with axe-core: every rule runs, and any critical or
// serious finding fails the test with the rule, the element and axe's summary.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
let source = null;

/**
 * The one allowed finding: the app's own viewport line caps the zoom at 1 by design, and
 * axe reports that as "meta-viewport". Only that exact line is let through; any other
 * viewport still fails.
 */
export const APP_VIEWPORT = 'width=device-width, initial-scale=1.0, maximum-scale=1.0, viewport-fit=cover';

const allowed = (rule, node) => rule === 'meta-viewport' && node.html.includes(`content="${APP_VIEWPORT}"`);

/** The critical and serious findings on the page as it is now, as lines of text. */
export async function axeFindings(page, { exclude = [] } = {}) {
  source ??= await readFile(require.resolve('axe-core/axe.min.js'), 'utf8');
  // Evaluated through the debugging channel, so the page's script policy does not apply.
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(source);
  const result = await page.evaluate(
    (excluded) =>
      /** @type {any} */ (window).axe.run({ exclude: excluded.map((s) => [s]) }, { iframes: false, resultTypes: ['violations'] }),
    exclude,
  );
  const lines = [];
  for (const v of result.violations) {
    if (v.impact !== 'critical' && v.impact !== 'serious') continue;
    for (const node of v.nodes) {
      if (allowed(v.id, node)) continue;
      lines.push(
        `${v.id} (${v.impact}) at ${node.target.join(' ')}: ${node.failureSummary?.split('\n').slice(0, 3).join(' ')} — ${node.html.slice(0, 160)}`,
      );
    }
  }
  return lines;
}

/** Fails when the page has any critical or serious finding; `what` names the page in the message. */
export async function assertAccessible(page, what, options) {
  const lines = await axeFindings(page, options);
  if (lines.length > 0) throw new Error(`accessibility of ${what}:\n  ${lines.join('\n  ')}`);
}
