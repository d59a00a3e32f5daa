// Debian's Chromium driven by playwright-core: headless, no sandbox, nothing that phones
// home. Never downloads a browser.
import { chromium } from 'playwright-core';
import { existsSync } from 'node:fs';

export const CHROMIUM = process.env.KORVEL_CHROMIUM ?? '/usr/bin/chromium';

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-dev-shm-usage',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-default-apps',
  '--disable-extensions',
  '--disable-domain-reliability',
  '--disable-client-side-phishing-detection',
  '--no-first-run',
  '--no-default-browser-check',
  '--no-proxy-server',
  '--metrics-recording-only',
  // A synthetic microphone (a beep) for voice input; a page still needs the permission.
  '--use-fake-device-for-media-stream',
  '--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication',
];

/** Playwright gives every launch a fresh temporary profile (user data dir). */
export async function launchChromium(extraArgs = []) {
  if (!existsSync(CHROMIUM)) throw new Error(`Chromium not found at ${CHROMIUM}`);
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: [...CHROMIUM_ARGS, ...extraArgs] });
}

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

/** Requests a page may make: loopback, plus in-page data and blob addresses. */
export function isAllowedRequest(url) {
  try {
    const parsed = new URL(url);
    if (parsed.protocol === 'data:' || parsed.protocol === 'blob:' || parsed.protocol === 'about:') return true;
    return LOOPBACK_HOSTS.has(parsed.hostname);
  } catch {
    return false;
  }
}

/**
 * A fresh browser context whose requests outside loopback are blocked and recorded;
 * the harness fails the test when any were made.
 */
export async function guardedContext(browser, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, ...options });
  const violations = [];
  await context.route(
    (url) => !isAllowedRequest(url.href),
    (route) => {
      violations.push(route.request().url());
      return route.abort('blockedbyclient');
    },
  );
  context.on('request', (request) => {
    if (!isAllowedRequest(request.url()) && !violations.includes(request.url())) violations.push(request.url());
  });
  return { context, violations };
}
