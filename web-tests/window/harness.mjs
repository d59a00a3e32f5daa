// The window rig: the fixture API on the loopback build's API port and, per test, a
// real korvel-loopback window (fresh home) driven through WebKitWebDriver. Each test
// gets `w` with the window calls and `w.fixture`; see README.md beside this file.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startFixtureServer } from '../fixture-server/server.mjs';
import { SEED_KEY } from '../fixture-server/model.mjs';
import { setPlayOrigin } from '../fixture-server/studioModel.mjs';
import { startGuardProxy } from './guardProxy.mjs';
import { APP_ORIGIN, isolatedHome, launchWindow, sleep } from './launch.mjs';

export { APP_ORIGIN };
import { ELEMENT_KEY } from './webdriver.mjs';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const ARTIFACTS = path.join(ROOT, 'test-artifacts');
const BUILD_DIR = process.env.KORVEL_BUILD_DIR ?? path.join(ROOT, 'build');
export const LOOPBACK_PROGRAM = path.join(BUILD_DIR, 'bin', 'korvel-loopback');

/** Keys for w.type: w.type('input', `ada${KEYS.Enter}`). */
export const KEYS = {
  Enter: '\uE007',
  Tab: '\uE004',
  Escape: '\uE00C',
  Backspace: '\uE003',
  Alt: '\uE00A',
  Left: '\uE012',
  Right: '\uE014',
};

/** The origins korvel-loopback was built with (written by scripts/build-loopback-web.sh). */
export function loopbackOrigins() {
  const file = path.join(BUILD_DIR, 'web-loopback.json');
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch {
    throw new Error(`${file} is missing: build the loopback program first (make native)`);
  }
}

/**
 * The fixture API on the port the loopback bundle calls. Another run holding that port
 * (a second checkout's tests, `make run`) is waited for up to `waitMs`.
 */
export async function startLoopbackFixture({ waitMs = 180_000 } = {}) {
  const { api, play } = loopbackOrigins();
  // Studio builds are asked of the bundle's own loopback play origin, never a made-up host.
  setPlayOrigin(play);
  const port = Number(new URL(api).port);
  const deadline = Date.now() + waitMs;
  let told = false;
  for (;;) {
    try {
      return await startFixtureServer({ port, origins: [APP_ORIGIN] });
    } catch (err) {
      if (err.code !== 'EADDRINUSE' || Date.now() > deadline) {
        throw new Error(`cannot serve the fixture API on ${api}: ${err.message} (is \`make run\` running?)`);
      }
      if (!told) console.error(`window tests: ${api} is in use; waiting for it to be free`);
      told = true;
      await sleep(500);
    }
  }
}

/** In-page helper: the first element matching selector (and text), if shown. */
const FIND_SHOWN = `function findShown(selector, text) {
  for (const el of document.querySelectorAll(selector)) {
    if (text != null && !(el.textContent ?? '').includes(text)) continue;
    if (el.getClientRects().length === 0 || getComputedStyle(el).visibility === 'hidden') continue;
    return el;
  }
  return null;
}`;

/** Calls `get` until it gives something truthy; errors in between (a navigation in flight) are retried. */
export async function poll(get, { timeout = 20_000, what, interval = 100 }) {
  const end = Date.now() + timeout;
  let lastError = null;
  for (;;) {
    try {
      const value = await get();
      if (value) return value;
    } catch (err) {
      lastError = err;
    }
    if (Date.now() > end) {
      throw new Error(`timed out after ${timeout} ms waiting for ${what}${lastError ? ` (last error: ${lastError.message})` : ''}`);
    }
    await sleep(interval);
  }
}

/** The `w` of one test. */
export function createWindowTest({ fixture, echo = false }) {
  let launched = null;
  let home = null;
  let guard = null;
  const outside = [];

  const session = () => {
    if (!launched) throw new Error('no window: call w.open(path) first');
    return launched.session;
  };

  const w = {
    fixture,
    appOrigin: APP_ORIGIN,

    /**
     * Starts the window (once per test) and shows `path` of the app. With `signedIn`
     * (true: the fixture's seed user "ada", or a key string) the sign-in key is stored
     * first, as the app keeps it after signing in.
     */
    async open(pathname = '/', { signedIn = false } = {}) {
      if (!launched) await w.start(LOOPBACK_PROGRAM);
      const key = signedIn === true ? SEED_KEY : signedIn || null;
      // The key is stored from a picture of the app's origin, where no app code runs: a
      // signed-out page that saw the key appear (a focus refresh) would route home by
      // itself and could overtake the navigation below.
      await session().navigate(`${APP_ORIGIN}/logos/logo.png`);
      await w.eval((k) => (k ? localStorage.setItem('auth_token', k) : localStorage.removeItem('auth_token')), key);
      await session().navigate(APP_ORIGIN + pathname);
    },

    /**
     * Starts `command` (korvel-loopback, or a script that ends up running it; it gets
     * `--automation` after `args`) in a fresh home and waits for the app's entry page.
     */
    async start(command, args = []) {
      if (launched) throw new Error('the window is already open');
      home = isolatedHome();
      guard = await startGuardProxy();
      launched = await launchWindow({ command, args, env: { ...home.env, KORVEL_TEST_PROXY: guard.url }, echo });
      // The entry address routes on by itself (to the sign-in page or home); a test's own
      // navigation started before that step could be overtaken by it.
      await w.waitUntil(
        () =>
          document.readyState === 'complete' && location.protocol === 'korvel-app:' && !['/', '/index.html'].includes(location.pathname),
        { what: 'the app to leave its entry address', timeout: 60_000 },
      );
    },

    /** The environment the program runs with (its temporary home), for later launches. */
    env() {
      if (!home) throw new Error('no window: call w.open(path) first');
      return { ...home.env };
    },

    /** Runs a function (with JSON arguments) or an expression in the page; promises are awaited. */
    eval(code, ...args) {
      const script = typeof code === 'function' ? `return (${code}).apply(null, arguments);` : `return (${code});`;
      return session().execute(script, args);
    },

    /**
     * Runs a function (with JSON arguments) inside the document of the iframe matching
     * `selector`, as a script of that frame's own origin would; then returns to the page.
     */
    async evalInFrame(selector, code, ...args) {
      const frame = await w.element(selector);
      await session().switchToFrame(frame);
      try {
        return await w.eval(code, ...args);
      } finally {
        await session().switchToFrame(null);
      }
    },

    /** Waits until the function (run in the page, with `args`) gives a truthy value, and gives it. */
    async waitUntil(fn, { timeout = 20_000, what = String(fn), args = [] } = {}) {
      return poll(() => w.eval(fn, ...args), { timeout, what });
    },

    /** Waits for a shown element matching the CSS selector (and containing `text`); gives its text. */
    async waitFor(selector, { text = null, timeout } = {}) {
      const what = text == null ? selector : `${selector} with "${text}"`;
      const found = await poll(
        () =>
          session().execute(`${FIND_SHOWN} const el = findShown(arguments[0], arguments[1]); return el && { text: el.textContent };`, [
            selector,
            text,
          ]),
        { timeout, what },
      );
      return found.text;
    },

    /** A WebDriver reference to the shown element (waits for it). */
    async element(selector, { text = null, timeout } = {}) {
      const what = text == null ? selector : `${selector} with "${text}"`;
      const el = await poll(() => session().execute(`${FIND_SHOWN} return findShown(arguments[0], arguments[1]);`, [selector, text]), {
        timeout,
        what,
      });
      if (!el?.[ELEMENT_KEY]) throw new Error(`${what} is not an element`);
      return el;
    },

    /** Clicks the element with the pointer, as a user would. */
    async click(selector, options) {
      await session().click(await w.element(selector, options));
    },

    /** Types into the field with the keyboard (replacing what it holds unless `clear: false`). */
    async type(selector, text, { clear = true, ...options } = {}) {
      const el = await w.element(selector, options);
      if (clear) await session().clear(el);
      await session().sendKeys(el, text);
    },

    /** Presses the keys of `text` as a keyboard would, into whatever holds the focus. */
    async keys(text) {
      const actions = [...text].flatMap((value) => [
        { type: 'keyDown', value },
        { type: 'keyUp', value },
      ]);
      await session().command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
      await session().command('DELETE', '/actions');
    },

    /** Holds the keys down together, then lets them go (a shortcut such as Ctrl+S). */
    async chord(...keys) {
      const actions = [...keys.map((value) => ({ type: 'keyDown', value })), ...keys.reverse().map((value) => ({ type: 'keyUp', value }))];
      await session().command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
      await session().command('DELETE', '/actions');
    },

    /** Saves the window's page as test-artifacts/<name>.png; gives the file. */
    async screenshot(name) {
      mkdirSync(ARTIFACTS, { recursive: true });
      const file = path.join(ARTIFACTS, `${name}.png`);
      writeFileSync(file, await session().screenshot());
      return file;
    },

    /** The path (and query) the app shows. */
    path: () => w.eval('location.pathname + location.search'),

    /** Addresses outside loopback the program asked for (each was refused); the runner fails a test that has any. */
    outsideRequests: () => [...outside, ...(guard?.outside ?? [])],
    /** The same, emptied: for a test that reaches outside on purpose. */
    takeOutsideRequests() {
      const taken = w.outsideRequests();
      outside.length = 0;
      guard?.outside.splice(0);
      return taken;
    },

    /** Program output kept so far (log lines). */
    output: () => launched?.program.lines.slice() ?? [],

    /** Closes the window like a user; the program must end by itself. */
    async close() {
      if (!launched) return;
      const current = launched;
      launched = null;
      const { ended, exit } = await current.close();
      await w.dispose();
      if (!ended) throw new Error('the program did not end after its window was closed');
      if (exit !== 0) throw new Error(`the program ended with ${exit} after its window was closed`);
    },

    /** Ends whatever is still running (after a failure); never throws. */
    async dispose() {
      const current = launched;
      launched = null;
      if (current) await current.close({ graceMs: 3000 }).catch(() => {});
      if (guard) {
        outside.push(...guard.outside);
        await guard.close();
        guard = null;
      }
      home?.remove();
      home = null;
    },
  };
  return w;
}
