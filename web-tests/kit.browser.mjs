// The kit's media and page foundations in a real browser: a rail of forty clips held to
// the video budget while it scrolls, scroll restoration across history entries, and the
// launch promotion with its clip reel.
import assert from 'node:assert/strict';
import { SEED_KEY } from './fixture-server/fixture.mjs';

const signedIn = (extra = {}) => ({
  fn: (pairs) => {
    for (const [k, v] of pairs) window.localStorage.setItem(k, v);
  },
  arg: Object.entries({ auth_token: SEED_KEY, ...extra }),
});

// Clips playing now (a granted clip that has started and is not paused).
const playingClips = (page) =>
  page.evaluate(
    () => [...document.querySelectorAll('[data-clip] video')].filter((v) => !v.paused && !v.ended && v.getAttribute('src')).length,
  );

async function waitFor(check, message, timeoutMs = 10_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() >= end) assert.fail(typeof message === 'function' ? await message() : message);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export default function kit(t) {
  t.test('a rail of forty clips never plays more than the budget while it scrolls', async (h) => {
    const { page } = await h.open('/_kit');
    const rail = page.getByTestId('clip-rail');
    await rail.scrollIntoViewIfNeeded();
    // Sample the count on every animation frame in the page: a burst above the budget
    // between two reads from here would otherwise go unseen.
    await page.evaluate(() => {
      window.__clipPeak = 0;
      const sample = () => {
        const n = [...document.querySelectorAll('[data-clip] video')].filter((v) => !v.paused && v.getAttribute('src')).length;
        if (n > window.__clipPeak)
          window.__clipWhen = [...document.querySelectorAll('[data-clip]')]
            .map(
              (c) =>
                `${c.dataset.clip}:${c.firstElementChild.dataset.mediaVideo}:${c.querySelector('video').paused ? 'p' : 'P'}:${c.querySelector('video').getAttribute('src') ? 's' : '-'}`,
            )
            .filter((x) => !x.endsWith('waiting:p:-'))
            .join(' ');
        window.__clipPeak = Math.max(window.__clipPeak, n);
        requestAnimationFrame(sample);
      };
      requestAnimationFrame(sample);
    });
    await waitFor(async () => (await playingClips(page)) === 4, 'four clips never started');
    const scroller = rail.getByRole('list', { name: 'Clips' });
    for (let step = 0; step < 8; step++) {
      await scroller.evaluate((el) => el.scrollBy({ left: 700, behavior: 'auto' }));
      await waitFor(async () => (await playingClips(page)) >= 1, `no clip plays after scrolling ${step + 1} pages`);
      const state = await page.evaluate(() =>
        [...document.querySelectorAll('[data-clip]')]
          .map(
            (c) =>
              `${c.dataset.clip}:${c.firstElementChild.dataset.mediaVideo}:${c.querySelector('video').paused ? 'p' : 'P'}:${c.querySelector('video').getAttribute('src') ? 's' : '-'}`,
          )
          .filter((x) => !x.endsWith('waiting:p:-'))
          .join(' '),
      );
      assert.ok((await playingClips(page)) <= 4, state);
    }
    // The clips at the far end play: each granted one was admitted where the rail now is.
    const playingIds = await page.evaluate(() =>
      [...document.querySelectorAll('[data-clip]')]
        .filter((c) => c.querySelector('video:not([src=""])') && !c.querySelector('video').paused)
        .map((c) => Number(c.dataset.clip)),
    );
    assert.ok(
      playingIds.every((id) => id >= 20),
      `clips from the rail's start still play: ${playingIds}`,
    );
    const released = await page.evaluate(() => document.querySelectorAll('[data-clip="0"] video[src]').length);
    assert.equal(released, 0, 'a clip that scrolled away keeps its decoder');
    assert.ok(
      (await page.evaluate(() => window.__clipPeak)) <= 4,
      `more than four clips played at once: ${await page.evaluate(() => window.__clipWhen)}`,
    );
    await h.screenshot(page, 'kit-clip-rail');
  });

  t.test('a long page left for another and gone back to lands where it was left', async (h) => {
    const { page } = await h.open(null, { init: signedIn(), contextOptions: { viewport: { width: 1280, height: 360 } } });
    // A long list of uploads makes /settings/uploads a page to scroll.
    h.fixture.model.uploads.assets.push(
      ...Array.from({ length: 60 }, (_, i) => ({
        id: 900 + i,
        owner_id: 1,
        filename: `texture-${i}.png`,
        size: 1024 * (i + 1),
        asset_kind: 'image',
        scan_status: 'clean',
        created_at: '2026-06-01T10:00:00Z',
        stored: true,
      })),
    );
    await page.goto(`${h.site.origin}/settings/uploads`);
    await page.getByText('texture-59.png').first().waitFor();
    await waitFor(
      () => page.evaluate(() => document.documentElement.scrollHeight - window.innerHeight > 600),
      async () => `the uploads page never grew long enough to scroll: ${await page.evaluate(() => document.documentElement.scrollHeight)}`,
    );
    await page.evaluate(() => window.scrollTo(0, 480));
    await waitFor(() => page.evaluate(() => window.scrollY === 480), 'the page did not scroll');
    await page.locator('[data-signed-in-rail] a[href$="/saved"]').first().click();
    await page.waitForURL(/\/saved$/);
    await waitFor(() => page.evaluate(() => window.scrollY === 0), 'a new page did not start at the top');
    await page.goBack();
    await page.waitForURL(/\/settings\/uploads$/);
    await waitFor(() => page.evaluate(() => window.scrollY === 480), 'going back did not restore the offset');
    const table = await page.evaluate(() => JSON.parse(sessionStorage.getItem('korvel-scroll-positions') ?? '{}'));
    assert.ok(
      Object.entries(table).some(([k, v]) => k.endsWith(' /settings/uploads') && v === 480),
      JSON.stringify(table),
    );
    await page.goForward();
    await page.waitForURL(/\/saved$/);
    await waitFor(() => page.evaluate(() => window.scrollY === 0), 'going forward did not restore the saved page offset');
  });

  t.test('the launch promotion opens once from its pill, its reel plays and closing stops it', async (h) => {
    const { page } = await h.open(null, { init: signedIn({ drevik_theme: 'dark' }) });
    await page.goto(`${h.site.origin}/home`);
    const pill = page.locator('[data-launch-pill="worlds-2026"]');
    await pill.waitFor();
    assert.equal(await pill.textContent(), 'New: living worlds');
    await pill.click();
    const dialog = page.getByRole('dialog', { name: 'Living worlds, built from one sentence' });
    await dialog.waitFor();
    // A second click on the pill behind the modal is the same showing.
    await pill.evaluate((el) => el.click());
    assert.equal(await page.getByRole('dialog').count(), 1);

    const reel = dialog.locator('[data-launch-reel]');
    assert.equal(await reel.getByRole('tab').count(), 3);
    assert.equal(await reel.getByRole('tab').first().getAttribute('aria-label'), 'Clip 1 of 3: Korvel Harbor at dusk');
    assert.equal(await reel.getByRole('tab').first().innerText(), 'Harbor at dusk');
    await waitFor(
      () => reel.locator('[data-reel-clip="harbor"] video').evaluate((v) => !v.paused && v.currentTime > 0),
      'the first clip never played',
    );
    // The clip is short: at its end the reel moves to the next one, which plays in turn.
    await waitFor(() => reel.evaluate((el) => el.dataset.reelIndex === '1'), 'the reel never moved on', 15_000);
    await waitFor(
      () => reel.locator('[data-reel-clip="market"] video').evaluate((v) => !v.paused && v.currentTime > 0),
      'the second clip never played',
    );
    await h.screenshot(page, 'kit-launch-promo');

    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });
    assert.equal(await page.evaluate(() => localStorage.getItem('launch_promo_modal_seen')), '1');
    const stillPlaying = await page.evaluate(
      () => [...document.querySelectorAll('[data-launch-reel] video')].filter((v) => !v.paused).length,
    );
    assert.equal(stillPlaying, 0, 'the reel plays on behind a closed modal');

    await page.close({ runBeforeUnload: true });
    const prompts = () =>
      h.fixture.model.eventBatches
        .flatMap((b) => JSON.parse(b.body).events)
        .filter((e) => e.type === 'web.prompt.shown@1' && e.props.notice === 'launch_promo_modal')
        .map((e) => e.props.action);
    await waitFor(
      () => prompts().includes('dismissed'),
      async () => `no dismissal reached the collector: ${JSON.stringify(prompts())}`,
    );
    assert.deepEqual(prompts(), ['shown', 'dismissed']);
  });
}
