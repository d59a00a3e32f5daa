// Small steps the suites share: polling for a condition, pausing, the page options that
// open a page signed in as the fixture's seeded user, and the registration form filled in.
import { SEED_KEY } from '../fixture-server/model.mjs';

/** Polls `check` (sync or async) until it gives a truthy value, and returns that value. */
export async function waitFor(check, what, ms = 20_000, everyMs = 100) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, everyMs));
  }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * The element's box once it has stopped moving: its transitions have ended and two reads
 * a frame apart agree. A panel that slides in must settle before the pointer aims at it.
 */
export async function settledBox(locator, what = 'the element to settle') {
  let last = null;
  return waitFor(
    async () => {
      await locator.evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished.catch(() => undefined))));
      const box = await locator.boundingBox();
      const same = box && last && ['x', 'y', 'width', 'height'].every((k) => Math.abs(box[k] - last[k]) < 0.5);
      last = box;
      return same ? box : null;
    },
    what,
    5_000,
    50,
  );
}

/** `h.open` options that store the seeded user's key before the app starts. */
export const SIGNED_IN = { init: { fn: (key) => localStorage.setItem('auth_token', key), arg: SEED_KEY } };

/** Fills the registration form as the new user "mei" and submits it. */
export async function submitRegistration(page) {
  await page.getByPlaceholder('Enter your email here').fill('mei@example.test');
  await page.getByRole('button', { name: 'Continue', exact: true }).click();
  await page.getByPlaceholder('Choose a username').fill('mei');
  await page.getByPlaceholder('Create a password (min 8 chars)').fill('long enough');
  await page.getByPlaceholder('Confirm your password').fill('long enough');
  await page.getByRole('button', { name: 'Create Account' }).click();
}

/** Waits until the page's path is `test` (a string) or matches it (a pattern). */
export const waitPath = (page, test) =>
  page.waitForURL((url) => (typeof test === 'string' ? url.pathname === test : test.test(url.pathname)), { timeout: 20_000 });

/** The smallest image there is: one pixel, for attachments whose content does not matter. */
export const ONE_PIXEL_PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
