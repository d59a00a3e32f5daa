// Game chat under a busy room: 1,000 messages arrive over the chat socket within 10 s
// while the player's chat panel is open. Prints the long tasks (anchor: none over 50 ms)
// and the most message rows in the page (anchor: the list stays windowed, <= 60 rows),
// with the frame times. Figures only, no pass/fail.
import { SEED_KEY } from '../fixture-server/fixture.mjs';
import { postMessage } from '../fixture-server/routes/gameChat.mjs';
import { startGameServer } from '../harness/gameServer.mjs';
import { frameTimes, installFrameSampler, recordLongTasks, startBenchRig } from './benchRig.mjs';

const MESSAGES = 1000;
const WITHIN_MS = 10_000;

/** In the page: frame times and the most rows mounted until the last message shows. */
function watch(lastBody) {
  return window.__sampleFrames('[data-testid="chat-message"]', (now, startedAt) => {
    const bodies = document.querySelectorAll('[data-testid="chat-body"]');
    return bodies.length && bodies[bodies.length - 1].textContent === lastBody ? { ms: now - startedAt } : null;
  });
}

const rig = await startBenchRig();
const games = await startGameServer();
const { site, api, browser } = rig;
try {
  const model = api.fixture.model;
  model.playFeatures.game_chat = true;
  model.publicGames.push({
    id: 701,
    public_id: 'busy701',
    slug: 'busy',
    name: 'Busy Room',
    user: 'grace',
    is_public: true,
    status: 'completed',
    download_url: `${games.origin}/game/`,
  });
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  await context.addInitScript(recordLongTasks, SEED_KEY);
  await context.addInitScript(installFrameSampler);
  const page = await context.newPage();
  await page.goto(`${site.origin}/play/busy701`);
  await page.getByRole('button', { name: /^Chat/ }).click();
  await page.getByText('No messages yet. Say hi!').waitFor({ timeout: 30_000 });
  while (!api.chatSocket.connections().some((c) => c.ref === 'busy701')) await new Promise((r) => setTimeout(r, 50));
  await page.waitForFunction(() => document.querySelector('[data-testid="chat-status"]')?.getAttribute('data-status') === 'open');
  await page.evaluate(() => window.__longTasks.splice(0));

  const lastBody = `message ${MESSAGES} of the busy room`;
  const watching = page.evaluate(watch, lastBody);
  const started = Date.now();
  const players = Array.from({ length: 20 }, (_, i) => ({ id: 9100 + i, username: `player_${i}` }));
  for (let i = 1; i <= MESSAGES; i++) {
    const body = i === MESSAGES ? lastBody : `message ${i}: ${'a line of chatter '.repeat(1 + (i % 5))}`;
    postMessage(model.gameChat, 'busy701', players[i % players.length], body);
    const due = started + (i * WITHIN_MS) / MESSAGES;
    const wait = due - Date.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
  }
  const sentMs = Date.now() - started;
  const result = await watching;
  const tasks = await page.evaluate((from) => window.__longTasks.filter((t) => t.start >= from), result.startedAt);
  const kept = await page.evaluate(() => document.querySelector('[data-testid="chat-list"]')?.scrollHeight ?? 0);
  const longest = Math.max(0, ...tasks.map((t) => t.ms));
  console.log(
    `game chat: ${MESSAGES} messages sent over the socket in ${sentMs} ms, the last shown ${result.ms.toFixed(0)} ms after the first`,
  );
  console.log(`  long tasks: ${tasks.length} (longest ${longest.toFixed(0)} ms)   anchor: none over 50 ms`);
  console.log(`  most message rows in the page: ${result.most}   anchor: <= 60 (windowed; ${MESSAGES} in the room)`);
  console.log(`  ${frameTimes(result.frames)}; list height ${kept} px`);
  await context.close();
} finally {
  await games.close();
  await rig.close();
}
