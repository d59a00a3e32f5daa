// The plan chat: a prompt from the create home streamed to its ready card, reviewed and
// built; a studio-only user's way into the studio; a long streamed reply's long tasks;
// and a plan address that is not a plan id.
import assert from 'node:assert/strict';
import os from 'node:os';
import { SIGNED_IN, waitFor, waitPath } from './harness/waits.mjs';

const signedIn = (h, path) => h.open(path, SIGNED_IN);
const waitUntil = (test, timeout = 20_000) => waitFor(test, 'the condition', timeout);

export default function planChatSuite(t) {
  t.test('a plan chat streams to its ready card, is reviewed and built through two busy answers', async (h) => {
    h.fixture.model.plans.chunkDelayMs = 5;
    h.fixture.script({ method: 'POST', path: '/api/plans/:id/build/', status: 503, times: 2 });
    const { page } = await signedIn(h, '/create');
    await page.getByTestId('idea-pill').first().waitFor();
    await page.getByTestId('new-game-prompt').fill('A moonlit orchard to tend at night');
    await page.getByTestId('run-mode').selectOption('plan');
    await page.getByTestId('new-game-submit').click();
    await waitPath(page, /^\/plan\/\d+$/);
    const [created] = h.fixture.requests({ method: 'POST', path: '/api/plans/' });
    assert.equal(created.body.source, 'dashboard');
    assert.equal(created.body.prompt, 'A moonlit orchard to tend at night');

    await page.getByTestId('plan-ready-card').waitFor({ timeout: 20_000 });
    const sent = h.fixture.requests({ method: 'POST', path: '/api/plans/:id/messages/' });
    assert.equal(sent.length, 1, 'the initial prompt is sent once');
    assert.equal(sent[0].headers.accept, 'text/event-stream');
    assert.equal(sent[0].body.content, 'A moonlit orchard to tend at night');
    await page.getByTestId('plan-assistant-message').getByText('Great idea.').waitFor();
    assert.equal(await page.getByTestId('plan-progress').textContent(), '5/5');

    // Ready during this visit: the full-screen moment covers, opens the review, reveals it.
    const moment = page.getByTestId('plan-ready-moment');
    await moment.getByRole('button', { name: 'View your game plan' }).click();
    await waitPath(page, /^\/plan\/\d+\/review$/);
    await moment.waitFor({ state: 'detached', timeout: 10_000 });
    await page.getByTestId('plan-review').waitFor();

    // Back on the chat of a plan that was ready when loaded: the card, no moment, nothing sent.
    await page.goto(page.url().replace(/\/review$/, ''));
    await page.getByTestId('plan-ready-card').waitFor();
    await page.waitForTimeout(1000);
    assert.equal(await moment.count(), 0);
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/plans/:id/messages/' }).length, 1);

    await page.getByRole('button', { name: 'View game plan' }).click();
    await waitPath(page, /^\/plan\/\d+\/review$/);
    await page.getByTestId('plan-title').getByText('Moonlit Orchard').waitFor();
    await page.locator('[data-art="sheet"][data-status="done"]').waitFor({ timeout: 20_000 });
    await h.screenshot(page, 'plan-review');
    await page.getByTestId('plan-build').click();
    await waitPath(page, /^\/studio\/\d+$/);
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/plans/:id/build/' }).length, 3);
    const plan = h.fixture.model.plans.plans[0];
    assert.equal(new URL(page.url()).pathname, `/studio/${plan.game_id}`);
    await page.waitForTimeout(1000);
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/plans/:id/build/' }).length, 3);
  });

  t.test('a studio-only user gets one card that takes a chatting plan into the studio in plan mode', async (h) => {
    h.fixture.model.defaultUsage = { plan_chat_available: false, plan_chat_readable: true };
    const plan = h.fixture.model.plans.create(h.fixture.model.users[0].id, { prompt: 'A lantern-lit canal town', source: 'dashboard' });
    const { page } = await signedIn(h, `/plan/${plan.id}`);
    const card = page.getByTestId('plan-studio-only');
    await card.getByText('Your idea opens in Plan mode, ready to keep shaping.').waitFor();
    await card.getByRole('button', { name: 'Continue planning in the Studio' }).click();
    await waitPath(page, /^\/studio\/\d+$/);
    await waitUntil(() => h.fixture.requests({ method: 'POST', path: '/api/games/generate/' }).length === 1);
    const [generate] = h.fixture.requests({ method: 'POST', path: '/api/games/generate/' });
    assert.equal(generate.body.prompt, 'A lantern-lit canal town');
    assert.equal(generate.body.plan_first, true);
    assert.equal(
      h.fixture.requests({ method: 'POST', path: '/api/plans/:id/messages/' }).length,
      0,
      'a studio-only user never chats in the plan',
    );
  });

  t.test('benchmark: a streamed reply of 2,000 tokens renders without long tasks', async (h) => {
    h.fixture.model.plans.chunkDelayMs = 1;
    h.fixture.model.plans.sectionsPerReply = 1;
    const tokens = Array.from({ length: 2000 }, (_, i) => (i % 40 === 39 ? `word${i}.\n\n` : i % 97 === 0 ? `**bold${i}** ` : `word${i} `));
    h.fixture.model.plans.script({ tokens });
    const user = h.fixture.model.users[0];
    const plan = h.fixture.model.plans.create(user.id, { prompt: 'A long answer please', source: 'dashboard' });
    const { page } = await signedIn(h, null);
    await page.addInitScript(() => {
      window.__longTasks = [];
      new PerformanceObserver((list) =>
        window.__longTasks.push(...list.getEntries().map((e) => ({ start: e.startTime, duration: e.duration }))),
      ).observe({ type: 'longtask', buffered: true });
    });
    await page.goto(`${h.site.origin}/plan/${plan.id}`);
    const cdp = process.env.KORVEL_PROFILE_STREAM ? await page.context().newCDPSession(page) : null;
    if (cdp) await cdp.send('Profiler.enable').then(() => cdp.send('Profiler.setSamplingInterval', { interval: 200 }));
    await page.getByTestId('plan-streaming').waitFor({ timeout: 20_000 });
    // The finished message must take over the streamed element, not draw the reply anew.
    await page.getByTestId('plan-streaming').evaluate((el) => el.setAttribute('data-streamed', ''));
    if (cdp) await cdp.send('Profiler.start');
    const streamStart = await page.evaluate(() => performance.now());
    // The finished message replaces the stream; waiting on its selector, not its text,
    // keeps the wait's own polling from walking every text node inside the measured time.
    await page.locator('[data-testid="plan-assistant-message"]').waitFor({ timeout: 60_000 });
    const result = await page.evaluate((start) => ({ tasks: window.__longTasks, elapsed: performance.now() - start }), streamStart);
    if (cdp) {
      const { profile } = await cdp.send('Profiler.stop');
      const self = new Map();
      const dt = profile.timeDeltas ?? [];
      const byId = new Map(profile.nodes.map((n) => [n.id, n]));
      const parentOf = new Map();
      for (const n of profile.nodes) for (const c of n.children ?? []) parentOf.set(c, n);
      // The profile starts a moment before streamStart is read: close enough to place samples.
      let at = streamStart;
      // KORVEL_PROFILE_LONG=1 counts only the samples inside long tasks.
      const inLong = (ms) => result.tasks.some((task) => ms >= task.start && ms <= task.start + task.duration && task.duration > 50);
      profile.samples.forEach((id, i) => {
        at += (dt[i] ?? 0) / 1000;
        if (process.env.KORVEL_PROFILE_LONG && !inLong(at)) return;
        const n = byId.get(id);
        const chain = [];
        for (let c = n, k = 0; c && k < 6; k++, c = parentOf.get(c.id))
          chain.push(`${c.callFrame.functionName || '(anon)'}@${c.callFrame.url.split('/').pop()}:${c.callFrame.columnNumber}`);
        const key = chain.join(' < ');
        self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0) / 1000);
      });
      console.log(
        '[profile]',
        JSON.stringify(
          [...self]
            .sort((a, b) => b[1] - a[1])
            .slice(0, 25)
            .map(([k, v]) => [k, Math.round(v)]),
        ),
      );
      // Each long task of the stream with the functions that spent its time (own time, top 4).
      let t2 = streamStart;
      const perTask = result.tasks
        .filter((task) => task.start + task.duration >= streamStart && task.duration > 50)
        .map((task) => ({ task, self: new Map() }));
      profile.samples.forEach((id, i) => {
        t2 += (dt[i] ?? 0) / 1000;
        const hit = perTask.find(({ task }) => t2 >= task.start && t2 <= task.start + task.duration);
        if (!hit) return;
        const f = byId.get(id).callFrame;
        const key = `${f.functionName || '(anon)'}@${f.url.split('/').pop()}:${f.columnNumber}`;
        hit.self.set(key, (hit.self.get(key) ?? 0) + (dt[i] ?? 0) / 1000);
      });
      for (const { task, self: own } of perTask) {
        console.log(
          '[profile task]',
          Math.round(task.start - streamStart),
          Math.round(task.duration),
          JSON.stringify(
            [...own]
              .sort((a, b) => b[1] - a[1])
              .slice(0, 4)
              .map(([k, v]) => [k, Math.round(v)]),
          ),
        );
      }
    }
    assert.match(await page.getByTestId('plan-assistant-message').textContent(), /word1999\./);
    assert.equal(await page.locator('[data-testid="plan-assistant-message"][data-streamed]').count(), 1);
    const during = result.tasks.filter((task) => task.start + task.duration >= streamStart).map((task) => task.duration);
    const worst = during.length ? Math.max(...during) : 0;
    console.log(
      '[bench] long tasks (start after stream, duration):',
      JSON.stringify(result.tasks.map((task) => [Math.round(task.start - streamStart), Math.round(task.duration)])),
    );
    const load = os.loadavg()[0].toFixed(1);
    console.log(
      `[bench] 2,000-token plan stream: ${during.length} long tasks, worst ${worst.toFixed(0)} ms, stream shown in ${result.elapsed.toFixed(0)} ms (load average ${load} on ${os.cpus().length} cores); anchor: no task over 50 ms`,
    );
  });

  t.test('a plan address that is not a plan id is a local not-found with no request', async (h) => {
    const { page } = await signedIn(h, '/plan/12abc');
    await page
      .getByText(/not found|doesn.t exist|couldn.t find/i)
      .first()
      .waitFor();
    assert.equal(h.fixture.requests({ path: '/api/plans/*' }).length, 0);
  });
}
