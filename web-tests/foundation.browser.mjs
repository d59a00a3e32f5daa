// The web foundation in a real browser: the kit page in both themes, the language
// prefix, and how the API client meets a busy server and a refused key.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { ROOT } from './harness/harness.mjs';
import { serveWithout } from './harness/locales.mjs';

const versions = JSON.parse(readFileSync(`${ROOT}/src/lib/i18n/localeVersions.json`, 'utf8'));

const withStorage = (entries) => ({
  fn: (pairs) => {
    for (const [k, v] of pairs) window.localStorage.setItem(k, v);
  },
  arg: Object.entries(entries),
});

// Colours animate between themes, so a read must wait until the transition ends.
const settledBackground = (locator) =>
  locator.evaluate(async (el) => {
    await Promise.all(el.getAnimations().map((a) => a.finished.catch(() => undefined)));
    return getComputedStyle(el).backgroundColor;
  });
const bodyBackground = (page) => settledBackground(page.locator('body'));

async function openKit(h, path = '/_kit', storage = {}) {
  const opened = await h.open(path, { init: withStorage(storage) });
  await opened.page.getByRole('heading', { name: 'Interface kit' }).waitFor();
  return opened;
}

export default function foundation(t) {
  t.test('the kit page renders in dark and light theme', async (h) => {
    const { page } = await openKit(h, '/_kit', { drevik_theme: 'dark' });
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
    assert.equal(await bodyBackground(page), 'rgb(15, 17, 19)');
    assert.equal(await page.getByRole('tablist', { name: 'Views' }).count(), 1);
    assert.equal(await page.getByRole('switch', { name: 'Sync this game' }).getAttribute('aria-checked'), 'true');
    assert.equal(await page.getByRole('alert').filter({ hasText: "We couldn't load this" }).count(), 1);
    await h.screenshot(page, 'kit-dark');

    await page.getByTestId('theme-light').click();
    assert.equal(await bodyBackground(page), 'rgb(255, 255, 255)');
    const primary = page.getByRole('button', { name: 'Primary' });
    assert.equal(await settledBackground(primary), 'rgb(19, 19, 19)');
    await h.screenshot(page, 'kit-light');
  });

  t.test('keyboard: tabs move with arrows, the switch and the selectable card answer keys', async (h) => {
    const { page } = await openKit(h);
    const tab = (name) => page.getByRole('tab', { name, exact: false });
    await tab('Overview').focus();
    await page.keyboard.press('ArrowLeft');
    assert.equal(await tab('Chat').getAttribute('aria-selected'), 'true');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent?.startsWith('Chat')), true);
    await page.keyboard.press('Home');
    assert.equal(await tab('Overview').getAttribute('aria-selected'), 'true');

    const toggle = page.getByRole('switch', { name: 'Sync this game' });
    await toggle.focus();
    await page.keyboard.press('Space');
    assert.equal(await toggle.getAttribute('aria-checked'), 'false');

    const card = page.getByRole('button', { name: /Pressed/ });
    await card.focus();
    await page.keyboard.press('Enter');
    await page.keyboard.press('Space');
    assert.equal(await page.getByTestId('presses').textContent(), '2');
  });

  t.test('the language follows the address prefix, falling back to English key by key', async (h) => {
    const english = await openKit(h, '/_kit');
    assert.equal(await english.page.getByTestId('language').textContent(), 'en');
    assert.match(await english.page.getByTestId('kit-texts').textContent(), /^Retry · Check your connection/);

    const loaded = [];
    const { page } = await h.open(null);
    page.on('request', (r) => loaded.push(new URL(r.url()).pathname + new URL(r.url()).search));
    // The Russian kit file without one text: that one reads English.
    await serveWithout(page, 'ru', 'kit', ['error.body']);
    await page.goto(`${h.site.origin}/ru/_kit`);
    await page.getByRole('heading', { name: 'Interface kit' }).waitFor();
    assert.equal(await page.getByTestId('language').textContent(), 'ru');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'ru');
    const texts = await page.getByTestId('kit-texts').textContent();
    assert.match(texts, /^Повторить · Check your connection, then try again\. · Все$/);
    assert.ok(loaded.includes(`/locales/ru/kit.json?v=${versions.ru.kit}`), loaded.join('\n'));
    assert.ok(loaded.includes(`/locales/en/kit.json?v=${versions.en.kit}`), loaded.join('\n'));
    assert.equal(await page.evaluate(() => localStorage.getItem('drevik_language')), 'ru');

    await page.goto(`${h.site.origin}/pt-BR/_kit`);
    await page.getByRole('heading', { name: 'Interface kit' }).waitFor();
    assert.equal(await page.getByTestId('language').textContent(), 'pt-BR');
    assert.equal(
      await page.getByTestId('kit-texts').textContent(),
      'Tentar novamente · Verifique sua conexão e tente novamente. · Ver tudo',
    );
  });

  t.test('a busy 503 is retried and then succeeds', async (h) => {
    h.fixture.script({ method: 'GET', path: '/api/users/me/', status: 503, body: { error: 'no healthy workers available' } });
    const { page } = await openKit(h, '/_kit', { auth_token: SEED_KEY });
    await page.getByRole('button', { name: 'Load profile' }).click();
    await page.getByTestId('probe-state').filter({ hasText: 'done' }).waitFor({ timeout: 15000 });
    assert.equal(await page.getByTestId('probe-text').textContent(), 'ada');
    const calls = h.fixture.requests({ method: 'GET', path: '/api/users/me/' });
    assert.deepEqual(
      calls.map((c) => c.status),
      [503, 200],
    );
    for (const call of calls) assert.equal(call.headers.authorization, `Token ${SEED_KEY}`);
  });

  t.test('a 401 for the current key is reported to the session and shown', async (h) => {
    const opened = await openKit(h, '/_kit', { auth_token: 'stale-key' });
    const { page, consoleLines } = opened;
    await page.getByRole('button', { name: 'Load profile' }).click();
    await page.getByTestId('probe-state').filter({ hasText: 'failed' }).waitFor();
    assert.equal(await page.getByTestId('probe-text').textContent(), '401 Invalid token.');
    assert.equal(await page.getByTestId('probe-refused').textContent(), 'Token stale-key');
    assert.ok(
      consoleLines.some((l) => l === 'warning: Authentication error - token may be invalid'),
      consoleLines.join('\n'),
    );
    assert.ok(consoleLines.some((l) => l.startsWith('log: API Request: GET') && l.endsWith('Token: present')));
    await page.getByText('Invalid token.', { exact: true }).last().waitFor();
  });

  t.test('an HTML 502 from a proxy shows the general failure text with no reference', async (h) => {
    h.fixture.script({ path: '/api/users/me/', status: 502 });
    const { page } = await openKit(h, '/_kit', { auth_token: SEED_KEY });
    await page.getByRole('button', { name: 'Load profile' }).click();
    await page.getByTestId('probe-state').filter({ hasText: 'failed' }).waitFor();
    assert.match(await page.getByTestId('probe-text').textContent(), /^502 Something didn't work on our side/);
    assert.equal(await page.getByText('Ref', { exact: true }).count(), 0);
  });
}
