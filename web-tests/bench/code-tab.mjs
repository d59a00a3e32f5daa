// Code tab first open: the test bundle in Chromium on the workspace harness page with a
// real core behind the desktop bridge and the fake sync server as the cloud. Times the
// click on a script in the tree to its first line shown, beside the anchor: opening a
// second file once the editor is there. Each run also prints where the first open went
// (page clock, from the click): the editor host rendered, the editor in the page, the
// first line; and when the editor's script was requested and finished downloading, from the
// workspace shown.
// Each run is a cold first open in a fresh page: the run's page is closed before the next
// one starts, since a page left open keeps working (its TypeScript worker, started by the
// anchor's .ts file, takes about a core and a half for seconds) and slows the next run.
// With --trace, one Chromium performance trace per run lands in test-artifacts/.
//   node web-tests/bench/code-tab.mjs [runs=3] [--trace]
import { loadavg } from 'node:os';
import path from 'node:path';
import { ARTIFACTS, startHarness } from '../harness/harness.mjs';
import { openSyncedGame } from '../sync-rig/syncedGame.mjs';

const args = process.argv.slice(2);
const RUNS = Number(args.find((a) => /^\d+$/.test(a)) ?? 3);
const TRACE = args.includes('--trace');
const GAME = { id: 101, name: 'Moon Miner' };
const FILES = {
  'scripts/player.gd': 'extends Node\n\nfunc _ready():\n\tpass\n',
  'src/main.ts': 'export const speed = 1;\n',
};

/** Runs in the page before its scripts: stamps each phase once, on the page clock. */
function stampPhases() {
  const at = (window.__phases = {});
  const stamp = (name) => (at[name] ??= performance.now());
  document.addEventListener('click', (e) => e.target.closest?.('[data-file]') && stamp('click'), true);
  new MutationObserver(() => {
    if (document.querySelector('[data-testid="sync-pill"]')) stamp('workspace');
    if (document.querySelector('[data-testid="code-editor"]')) stamp('host');
    if (document.querySelector('.monaco-editor')) stamp('editor');
    if (document.querySelector('.monaco-editor .view-line')) stamp('line');
  }).observe(document, { subtree: true, childList: true });
}

async function openFile(page, folder, file) {
  const row = page.locator(`[data-folder="${folder}"]`);
  if ((await row.getAttribute('data-open')) !== 'true') await row.click();
  await page.locator(`[data-file="${file}"]`).click();
}

async function phasesOf(page) {
  return page.evaluate(() => {
    const p = window.__phases;
    const script = performance.getEntriesByType('resource').find((r) => /\/editor\.api[^/]*\.js$/.test(r.name));
    const from = (t, base) => (t === undefined || base === undefined ? '?' : Math.round(t - base));
    return (
      `host ${from(p.host, p.click)}, editor ${from(p.editor, p.click)}, first line ${from(p.line, p.click)} ms after the click; ` +
      `editor script requested ${from(script?.startTime, p.workspace)} and downloaded ${from(script?.responseEnd, p.workspace)} ms after the workspace showed, the click came at ${from(p.click, p.workspace)} ms`
    );
  });
}

async function run(h, n) {
  h.fixture.reset();
  const open = h.open;
  h.open = async (...a) => {
    const opened = await open(...a);
    await opened.context.addInitScript(stampPhases);
    return opened;
  };
  const rig = await openSyncedGame(h, {
    game: GAME,
    files: FILES,
    harness: '_workspace',
    ready: '[data-testid="sync-pill"][data-kind="ok"]',
  });
  h.open = open;
  const { page } = rig;
  const context = page.context();
  try {
    if (TRACE) await h.browser.startTracing(page, { path: path.join(ARTIFACTS, `code-tab-${n}.trace.json`) });
    let started = Date.now();
    await openFile(page, 'scripts', 'scripts/player.gd');
    await page.locator('.monaco-editor .view-line').first().waitFor();
    const first = Date.now() - started;
    const phases = await phasesOf(page);
    started = Date.now();
    await openFile(page, 'src', 'src/main.ts');
    await page.waitForFunction(() => window.__KORVEL_EDITOR__?.getModel()?.uri.path === '/src/main.ts');
    const next = Date.now() - started;
    if (TRACE) await h.browser.stopTracing();
    return { first, next, phases };
  } finally {
    await context.close().catch(() => {});
    h.current = h.current.filter((c) => c.context !== context);
    await rig.close();
  }
}

const load = () =>
  loadavg()
    .map((v) => v.toFixed(1))
    .join(' ');
const h = await startHarness();
try {
  for (let n = 1; n <= RUNS; n++) {
    const before = load();
    const { first, next, phases } = await run(h, n);
    console.log(
      `run ${n} (load average ${before} before, ${load()} after): code tab first open ${first} ms; next file ${next} ms <- anchor; ratio ${(first / next).toFixed(2)}x`,
    );
    console.log(`  ${phases}`);
  }
} finally {
  for (const { context } of h.current) await context.close().catch(() => {});
  await h.close();
}
