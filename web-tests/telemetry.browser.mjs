// Usage events in a real browser: what the collector receives from a visit that types,
// clicks in anger and closes the window, and the campaign attribution it carries.
import assert from 'node:assert/strict';

const PASSWORD = 'correct horse battery';

async function waitFor(check, what, ms = 15_000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const batches = (h) => h.fixture.model.eventBatches.map((b) => JSON.parse(b.body));
const events = (h) => batches(h).flatMap((b) => b.events);

export default function telemetry(t) {
  t.test('typing, angry clicks and closing the window reach the collector without the typed text', async (h) => {
    // Without motion the sign-in steps change at once, so the page is still when the
    // clicks below land (a running step animation would count as the page answering).
    const { page } = await h.open('/login?utm_source=newsletter&utm_campaign=spring&reset_token=abc', {
      contextOptions: { reducedMotion: 'reduce' },
    });
    await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();

    const username = page.getByPlaceholder('Enter username or email');
    await username.fill('ada');
    await page.getByRole('button', { name: 'Continue', exact: true }).click();
    await page.getByLabel('Password').fill(PASSWORD);
    await page.getByLabel('Password').press('Tab');
    // Three clicks on plain text, in one go so a loaded machine cannot spread them out.
    await page.evaluate(() => {
      const heading = [...document.querySelectorAll('h1')].find((h) => h.textContent === 'Welcome back.');
      const { x, y } = heading.getBoundingClientRect();
      for (let i = 0; i < 3; i++) heading.dispatchEvent(new MouseEvent('click', { bubbles: true, clientX: x + 5, clientY: y + 5 }));
    });
    // The dead-click verdict waits 700 ms for a change; a later page timer runs after it.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 750)));

    const cookie = (await page.context().cookies()).find((c) => c.name === 'korvel_attribution');
    assert.ok(cookie, 'the campaign landing leaves an attribution cookie');
    assert.equal(cookie.sameSite, 'Lax');
    assert.ok(!decodeURIComponent(cookie.value).includes('abc'), 'no key from the address in the cookie');

    await page.close({ runBeforeUnload: true });
    const all = await waitFor(() => {
      const list = events(h);
      return list.some((e) => e.type === 'ui.page.left@1') ? list : null;
    }, 'the final delivery');

    const byType = (type) => all.filter((e) => e.type === type).map((e) => e.props);
    assert.deepEqual(
      byType('ui.page.left@1').map((p) => [p.screen, p.how]),
      [['Login', 'closed']],
    );
    // Both views are amended with the title the page sets once it has rendered.
    assert.equal(byType('web.page.viewed@1')[0].title, 'Log In | Korvel');
    const [viewed] = byType('ui.screen.viewed@1');
    assert.equal(viewed.title, 'Log In | Korvel');
    assert.equal(viewed.screen, 'Login');
    assert.equal(viewed.sem_screen, 'auth.panel');
    assert.deepEqual(
      byType('ui.control.used@1').map((p) => p.control),
      ['auth.email.continue'],
    );
    const inputs = byType('ui.input.changed@1');
    assert.deepEqual(
      inputs.find((p) => p.field === 'username'),
      { field: 'username', length: 3, screen: 'Login', action: 'changed' },
    );
    const password = inputs.find((p) => p.field === 'password');
    assert.ok(password && !('length' in password), 'a password field reports no length');
    const frustrated = byType('ui.click.frustrated@1')
      .map((p) => p.kind)
      .sort();
    assert.ok(frustrated.includes('rage'), `rage click among ${frustrated}`);
    assert.ok(frustrated.includes('dead'), `dead click among ${frustrated}`);

    const [first] = batches(h);
    assert.equal(first.source.landing_page, '/login');
    assert.equal(first.source.utm_source, 'newsletter');
    assert.equal(first.source.first_touch.utm_campaign, 'spring');
    assert.equal(first.source.first_touch.url, undefined);
    const raw = h.fixture.model.eventBatches.map((b) => b.body).join('\n');
    assert.ok(!raw.includes(PASSWORD), 'the typed password never leaves the page');
    assert.ok(!raw.includes('"abc"') && !raw.includes('=abc'), 'the address key never leaves the page');
  });

  t.test('heartbeats follow input, and moving to another page ends the screen', async (h) => {
    const { page } = await h.open(null);
    await page.clock.install();
    await page.goto(`${h.site.origin}/login`);
    await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
    await page.getByPlaceholder('Enter username or email').press('a');
    await page.clock.runFor(60_000); // beats at 15, 30, 45 and 60 s after the key
    await page.getByPlaceholder('Enter username or email').fill('ada');
    await page.getByRole('button', { name: 'Continue', exact: true }).click();
    await page.getByRole('link', { name: 'Forgot password?' }).click();
    await page
      .getByRole('heading', { name: /forgot/i })
      .first()
      .waitFor();
    await page.clock.runFor(5_000);

    // The second page's view may be queued after the clock ran (its texts load for real), so
    // its send timer is given more fake seconds, a second at a time and fewer than the 15 s
    // before the next heartbeat.
    let all = null;
    for (let extra = 0; !all; extra++) {
      const list = events(h);
      if (list.some((e) => e.props.page === 'Forgot Password')) all = list;
      else if (extra < 5) await page.clock.runFor(1_000);
      else all = await waitFor(() => events(h).some((e) => e.props.page === 'Forgot Password') && events(h), 'the second page view');
      await new Promise((r) => setTimeout(r, 100));
    }
    const ids = all.map((e) => e.event_id);
    assert.equal(new Set(ids).size, ids.length, 'every event arrives once');
    const beats = all.filter((e) => e.type === 'web.session.heartbeat@1').map((e) => e.props);
    assert.ok(beats.length >= 4, `four heartbeats, got ${beats.length}`);
    assert.deepEqual(
      beats.slice(0, 4).map((b) => b.state),
      ['active', 'active', 'open', 'open'],
    );
    assert.ok(beats.every((b) => b.page === 'Login'));
    const left = all.filter((e) => e.type === 'ui.page.left@1').map((e) => e.props);
    assert.deepEqual(
      left.map((p) => [p.screen, p.how]),
      [['Login', 'navigated']],
    );
    assert.ok(left[0].ms >= 60_000);
    const views = all.filter((e) => e.type === 'web.page.viewed@1').map((e) => e.props);
    assert.deepEqual(
      views.map((v) => v.page),
      ['Login', 'Forgot Password'],
    );
    assert.equal(views[1].referrer, `${h.site.origin}/login`);
  });
}
