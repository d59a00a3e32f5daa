import { beforeEach, describe, expect, it, vi } from 'vitest';

// A reload is a fresh copy of the module over the same session storage.
async function freshPage() {
  vi.resetModules();
  return import('./openExternal');
}

const MIN = 60 * 1000;
const T0 = Date.parse('2026-06-01T10:00:00Z');

beforeEach(() => window.sessionStorage.clear());

describe('the desktop sign-in marker', () => {
  it.each([
    ['taken in the same page', false, T0 + 1 * MIN, true],
    ['taken after a page reload', true, T0 + 1 * MIN, true],
    ['taken after a reload at the end of its ten minutes', true, T0 + 10 * MIN, true],
    ['taken after a reload, past ten minutes', true, T0 + 10 * MIN + 1, false],
    ['dated in the future (a clock change)', true, T0 - 1, false],
  ])('a sign-in started in this window, %s', async (_what, reload, takeAt, expected) => {
    let page = await freshPage();
    const opened: string[] = [];
    vi.spyOn(Date, 'now').mockReturnValue(T0);
    await page.startProviderSignIn('google', { desktop: true, openDesktop: async (u) => void opened.push(u) });
    vi.restoreAllMocks();
    expect(opened).toHaveLength(1);
    if (reload) page = await freshPage();
    expect(page.takeDesktopSignInPending(takeAt)).toBe(expected);
    // used up either way: a second code of the same sign-in is refused
    expect(page.takeDesktopSignInPending(takeAt)).toBe(false);
  });

  it.each([
    ['nothing stored', null],
    ['unreadable text', '{not json'],
    ['no time', '{}'],
    ['a time as text', '{"at":"1780308000000"}'],
    ['a list', '[1]'],
  ])('with %s in storage no sign-in is pending', async (_what, stored) => {
    if (stored !== null) window.sessionStorage.setItem('korvel_desktop_signin_pending', stored);
    const page = await freshPage();
    expect(page.takeDesktopSignInPending(T0)).toBe(false);
    expect(window.sessionStorage.getItem('korvel_desktop_signin_pending')).toBeNull();
  });

  it('a sign-in started in the browser build leaves no desktop marker', async () => {
    const page = await freshPage();
    await page.startProviderSignIn('discord', { desktop: false, navigate: () => {} });
    expect(page.takeDesktopSignInPending()).toBe(false);
  });
});
