// Loads the real entry page source into a fresh jsdom window at a given address and
// runs its inline scripts exactly as a browser would, with its module blocks written in
// and the build settings from .env filled in the way the build does both.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { JSDOM } from 'jsdom';
import { inlineModuleBlocks } from '../../scripts/inline-module-blocks.mjs';

export const repoRoot = path.resolve(__dirname, '../..');

export function readRepoFile(name: string): string {
  return readFileSync(path.join(repoRoot, name), 'utf8');
}

export function buildSettings(): Record<string, string> {
  const env: Record<string, string> = {};
  for (const line of readRepoFile('.env').split('\n')) {
    const m = /^(VITE_[A-Z0-9_]+)=(.*)$/.exec(line.trim());
    if (m) env[m[1]] = m[2];
  }
  return env;
}

export function withBuildSettings(html: string): string {
  const env = buildSettings();
  return html.replace(/%(VITE_[A-Z0-9_]+)%/g, (all, key: string) => env[key] ?? all);
}

export interface PageOptions {
  url: string;
  local?: Record<string, string>;
  session?: Record<string, string>;
  /** Every storage call throws (private modes, disabled storage). */
  storageThrows?: boolean;
  /** The desktop shell's injected internals global is present. */
  desktop?: boolean;
  userAgent?: string;
  timeZone?: string;
  prefersLight?: boolean;
  /** Extra attributes on the html element, as the web server would write them. */
  htmlAttributes?: string;
  /** Runs before any script of the page. */
  before?: (win: any) => void;
  page?: 'index.html' | 'auth-bridge.html';
}

export interface LoadedPage {
  win: any;
  doc: Document;
  timers: { fn: () => void; ms: number }[];
  idle: { fn: () => void; timeout?: number }[];
}

export function loadPage(opts: PageOptions): LoadedPage {
  let html = withBuildSettings(inlineModuleBlocks(readRepoFile(opts.page ?? 'index.html')));
  if (opts.htmlAttributes) html = html.replace('<html lang="en">', `<html lang="en" ${opts.htmlAttributes}>`);
  const timers: LoadedPage['timers'] = [];
  const idle: LoadedPage['idle'] = [];
  const dom = new JSDOM(html, {
    url: opts.url,
    runScripts: 'dangerously',
    beforeParse(win: any) {
      if (opts.storageThrows) {
        const throwing = () => {
          throw new Error('storage is disabled');
        };
        for (const name of ['localStorage', 'sessionStorage']) {
          Object.defineProperty(win, name, { get: throwing, configurable: true });
        }
      } else {
        for (const [k, v] of Object.entries(opts.local ?? {})) win.localStorage.setItem(k, v);
        for (const [k, v] of Object.entries(opts.session ?? {})) win.sessionStorage.setItem(k, v);
      }
      if (opts.userAgent) Object.defineProperty(win.navigator, 'userAgent', { value: opts.userAgent });
      if (opts.desktop) win.__KORVEL_INTERNALS__ = { invoke() {} };
      const tz = opts.timeZone ?? 'America/New_York';
      win.Intl = { DateTimeFormat: () => ({ resolvedOptions: () => ({ timeZone: tz }) }) };
      win.matchMedia = (q: string) => ({ matches: q.includes('light') ? !!opts.prefersLight : false });
      win.setTimeout = (fn: () => void, ms: number) => timers.push({ fn, ms });
      win.requestIdleCallback = (fn: () => void, o?: { timeout?: number }) => idle.push({ fn, timeout: o?.timeout });
      opts.before?.(win);
    },
  });
  return { win: dom.window, doc: dom.window.document, timers, idle };
}

/** The text of every classic inline script of a page, in document order. */
export function inlineScripts(html: string): string[] {
  const out: string[] = [];
  const re = /<script\b([^>]*)>([\s\S]*?)<\/script>/gi;
  for (let m = re.exec(html); m; m = re.exec(html)) {
    if (!/\bsrc\s*=/.test(m[1])) out.push(m[2]);
  }
  return out;
}
