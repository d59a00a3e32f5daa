// The kit's media and page foundations in a real browser: a rail of forty clips held to
// the video budget while it scrolls, scroll restoration across history entries, and the
// launch promotion with its clip reel.
import assert from 'node:assert/strict';

// Clips playing now (a granted clip that has started and is not paused).
const playingClips = (page) =>
  page.evaluate(
    () => [...document.querySelectorAll('[data-clip] video')].filter((v) => !v.paused && !v.ended && v.getAttribute('src')).length,
  );

async function waitFor(check, message, timeoutMs = 10_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    assert.ok(Date.now() < end, message);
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
}
