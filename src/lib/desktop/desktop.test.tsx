import { act, render, waitFor } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router-dom';
import {
  buildFinishedNotice,
  desktopNotify,
  desktopViewAction,
  handleExternalLinkClick,
  historyShortcut,
  installDesktopShell,
  isExternalHref,
  setDesktopFlagForTests,
  windowsShortcutAction,
} from './desktopShell';
import { detectDesktopShell } from './flag';
import { openExternalUrl, providerLoginUrl, startProviderSignIn, takeDesktopSignInPending, markDesktopSignInStarted } from './openExternal';
import { rewriteMediaUrl, rewriteSrcset, installMediaFallback } from './mediaFallback';
import { menuTarget, openPathTarget, useDesktopRouterHooks } from './useDesktopRouterHooks';
import { printNativeLine } from './nativeLog';

// A scripted stand-in for the object the desktop program injects: records every call,
// answers from a script, and delivers events the way the native side does.
function fakeBridge(answers: Record<string, (args: unknown) => unknown> = {}) {
  const calls: Array<[string, unknown]> = [];
  const listeners = new Map<string, Set<(e: { event: string; payload: unknown }) => void>>();
  const internals = {
    invoke(cmd: string, args: unknown) {
      calls.push([cmd, args]);
      const answer = answers[cmd];
      if (!answer) return Promise.reject(`command ${cmd} not found`);
      try {
        return Promise.resolve(answer(args));
      } catch (error) {
        return Promise.reject(String(error));
      }
    },
    listen(event: string, handler: (e: { event: string; payload: unknown }) => void) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return Promise.resolve(() => listeners.get(event)!.delete(handler));
    },
  };
  Object.defineProperty(window, '__KORVEL_INTERNALS__', { value: internals, configurable: true });
  return {
    calls,
    emit: (event: string, payload: unknown) => listeners.get(event)?.forEach((h) => h({ event, payload })),
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
  };
}

afterEach(() => {
  delete (window as { __KORVEL_INTERNALS__?: unknown }).__KORVEL_INTERNALS__;
  setDesktopFlagForTests(false);
});

describe('desktop flag and commands', () => {
  it('the flag is the presence of the injected bridge object', () => {
    expect(detectDesktopShell({})).toBe(false);
    expect(detectDesktopShell({ __KORVEL_INTERNALS__: {} })).toBe(true);
    expect(detectDesktopShell(undefined)).toBe(false);
  });

  it('in a browser desktopNotify resolves false without touching the bridge', async () => {
    const bridge = fakeBridge({ desktop_notify: () => true });
    expect(await desktopNotify({ title: 't', body: 'b' })).toBe(false);
    expect(bridge.calls).toEqual([]);
  });

  it('commands go out with camelCase arguments; a rejected notification gives false', async () => {
    setDesktopFlagForTests(true);
    const bridge = fakeBridge({
      desktop_notify: (args) => (args as { title: string }).title === 'ok',
      desktop_view_action: () => null,
    });
    expect(await desktopNotify({ title: 'ok', body: 'b' })).toBe(true);
    expect(await desktopNotify({ title: 'no', body: 'b', path: '/studio/1' })).toBe(false);
    await desktopViewAction('zoom_in');
    expect(bridge.calls).toEqual([
      ['desktop_notify', { title: 'ok', body: 'b', path: null }],
      ['desktop_notify', { title: 'no', body: 'b', path: '/studio/1' }],
      ['desktop_view_action', { action: 'zoom_in' }],
    ]);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    fakeBridge({});
    expect(await desktopNotify({ title: 'x', body: 'y' })).toBe(false);
    expect(warn).toHaveBeenCalledWith('[desktop] notification failed', 'command desktop_notify not found');
    warn.mockRestore();
  });

  it.each([
    [
      { gameName: '  Moon ', gameId: '4 2', ok: true },
      { title: 'Moon is ready', body: 'Your build finished. Open Korvel to play it.', path: '/studio/4%202' },
    ],
    [
      { gameName: '', ok: false },
      { title: 'Your game hit a problem', body: 'The build stopped before it finished. Open Korvel to see what happened.' },
    ],
  ])('build-finished notice %o', (args, notice) => {
    expect(buildFinishedNotice(args)).toEqual(notice);
  });
});

describe('links and shortcuts', () => {
  it.each([
    ['https://other.example/x', true],
    ['http://localhost:3000/page', false],
    ['mailto:a@b.c', true],
    ['tel:+123', true],
    ['javascript:alert(1)', false],
    ['ftp://other.example/', false],
  ])('isExternalHref %s -> %s', (href, expected) => {
    expect(isExternalHref(new URL(href), 'http://localhost:3000')).toBe(expected);
  });

  function click(html: string, init: MouseEventInit = {}) {
    document.body.innerHTML = html;
    const target = document.querySelector('[data-target]')!;
    const opened: string[] = [];
    const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
    target.addEventListener('click', (e) => handleExternalLinkClick(e as MouseEvent, (u) => opened.push(u), 'http://localhost:3000'));
    target.dispatchEvent(event);
    return { opened, prevented: event.defaultPrevented };
  }

  it.each([
    ['<a href="https://other.example/x"><span data-target>go</span></a>', {}, ['https://other.example/x']],
    ['<a href="https://other.example/x" data-target>go</a>', { button: 1 }, ['https://other.example/x']],
    ['<a href="https://other.example/x" data-target>go</a>', { button: 2 }, []],
    ['<a href="/studio/1" data-target>go</a>', {}, []],
    ['<a href="https://other.example/f.zip" download data-target>go</a>', {}, []],
    ['<span data-target>no link</span>', {}, []],
  ])('click on %s', (html, init, opened) => {
    const result = click(html, init);
    expect(result.opened).toEqual(opened);
    expect(result.prevented).toBe(opened.length > 0);
  });

  it.each([
    [{ key: 'r', ctrlKey: true }, 'reload'],
    [{ key: 'R', ctrlKey: true, shiftKey: true }, null],
    [{ key: 'r', metaKey: true }, null],
    [{ key: 'F11' }, 'toggle_fullscreen'],
    [{ key: 'F5' }, 'reload'],
    [{ key: '+', ctrlKey: true }, 'zoom_in'],
    [{ key: '_', ctrlKey: true }, 'zoom_out'],
    [{ key: '0', ctrlKey: true }, 'zoom_reset'],
    [{ key: '0' }, null],
  ])('windows shortcut %o -> %s', (init, action) => {
    expect(windowsShortcutAction(new KeyboardEvent('keydown', init))).toBe(action);
  });

  it.each<[KeyboardEventInit, -1 | 1 | null]>([
    [{ key: 'ArrowLeft', altKey: true }, -1],
    [{ key: 'ArrowRight', altKey: true }, 1],
    [{ key: 'ArrowLeft' }, null],
    [{ key: 'ArrowLeft', altKey: true, shiftKey: true }, null],
    [{ key: 'ArrowRight', altKey: true, ctrlKey: true }, null],
    [{ key: 'ArrowUp', altKey: true }, null],
  ])('history shortcut %o -> %s', (init, step) => {
    expect(historyShortcut(new KeyboardEvent('keydown', init))).toBe(step);
  });

  it('the installed shell walks the history on Alt+Left and Alt+Right, unless the page took the key', () => {
    setDesktopFlagForTests(true);
    const go = vi.spyOn(window.history, 'go').mockImplementation(() => {});
    const remove = installDesktopShell();
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', altKey: true, cancelable: true }));
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', altKey: true, cancelable: true }));
    const taken = new KeyboardEvent('keydown', { key: 'ArrowLeft', altKey: true, cancelable: true });
    taken.preventDefault();
    window.dispatchEvent(taken);
    remove();
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', altKey: true, cancelable: true }));
    expect(go.mock.calls).toEqual([[-1], [1]]);
    go.mockRestore();
  });

  it('the installed shell sends external link clicks to the native opener', async () => {
    setDesktopFlagForTests(true);
    const bridge = fakeBridge({ desktop_open_external: () => null });
    const remove = installDesktopShell();
    document.body.innerHTML = '<a href="https://other.example/docs" id="l">docs</a>';
    document.getElementById('l')!.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 }));
    await waitFor(() => expect(bridge.calls).toEqual([['desktop_open_external', { url: 'https://other.example/docs' }]]));
    remove();
    document.getElementById('l')!.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 }));
    await new Promise((r) => setTimeout(r, 10));
    expect(bridge.calls).toHaveLength(1);
  });
});

describe('opening outside addresses', () => {
  it('desktop: native opener, then the shell add-on, then a copyable link — never a navigation', async () => {
    const navigate = vi.fn();
    const shown: string[] = [];
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await openExternalUrl(
      'https://x.example/',
      {},
      {
        desktop: true,
        openDesktop: () => Promise.reject(new Error('no handler')),
        openShell: () => Promise.reject(new Error('no shell')),
        navigate,
        showCopyable: (u) => shown.push(u),
      },
    );
    expect(navigate).not.toHaveBeenCalled();
    expect(shown).toEqual(['https://x.example/']);
    expect(error).toHaveBeenCalledWith('[externalFlow] opening externally failed, falling back', expect.any(Error));
    error.mockRestore();
    const order: string[] = [];
    await openExternalUrl(
      'https://x.example/',
      {},
      {
        desktop: true,
        openDesktop: () => Promise.reject(new Error('no')),
        openShell: async () => void order.push('shell'),
        showCopyable: () => order.push('toast'),
      },
    );
    expect(order).toEqual(['shell']);
  });

  it('browser: a new tab or a navigation', async () => {
    const tab = vi.fn();
    const navigate = vi.fn();
    await openExternalUrl('https://x.example/', { newTab: true }, { desktop: false, openTab: tab, navigate });
    await openExternalUrl('https://y.example/', {}, { desktop: false, openTab: tab, navigate });
    expect(tab).toHaveBeenCalledWith('https://x.example/');
    expect(navigate).toHaveBeenCalledWith('https://y.example/');
  });

  it('provider sign-in addresses and the desktop hand-off marker', async () => {
    const aid = '0f8fad5b-d9cb-469f-a165-70867728950e';
    expect(providerLoginUrl('google', false, aid)).toMatch(new RegExp(`/accounts/google/login/\\?process=login&anonymous_id=${aid}$`));
    expect(providerLoginUrl('google', false, 'not-a-uuid')).toMatch(/\/accounts\/google\/login\/\?process=login$/);
    expect(providerLoginUrl('discord', true)).toMatch(/\/accounts\/desktop\/discord\/login\/$/);
    expect(takeDesktopSignInPending()).toBe(false);
    const opened: string[] = [];
    await startProviderSignIn('google', { desktop: true, openDesktop: async (u) => void opened.push(u) });
    expect(opened[0]).toMatch(/\/accounts\/desktop\/google\/login\/$/);
    expect(takeDesktopSignInPending()).toBe(true);
    expect(takeDesktopSignInPending()).toBe(false);
    markDesktopSignInStarted(0);
    expect(takeDesktopSignInPending(11 * 60 * 1000)).toBe(false);
    const marked = vi.fn();
    const went: string[] = [];
    await startProviderSignIn('discord', { desktop: false, navigate: (u) => went.push(u), markBrowserPending: marked });
    expect(marked).toHaveBeenCalled();
    expect(went[0]).toMatch(/\/accounts\/discord\/login\/\?process=login$/);
  });
});

describe('media retry', () => {
  const base = 'http://localhost:3000';
  it.each([
    ['/game-screenshots/a.png', 'https://korvel.example/game-screenshots/a.png'],
    ['/game-screenshots/a.png?w=2#x', 'https://korvel.example/game-screenshots/a.png?w=2#x'],
    ['/logos/logo.png', null],
    ['/assets/x.png', null],
    ['/assets/clips/a.mp4', 'https://korvel.example/assets/clips/a.mp4'],
    ['/a.png', null],
    ['https://cdn.example/game-screenshots/a.png', null],
  ])('%s -> %s', (url, expected) => {
    expect(rewriteMediaUrl(url, base, { remoteOrigin: 'https://korvel.example/', local: ['locales', 'fonts', 'logos', 'loading'] })).toBe(
      expected,
    );
  });

  it('srcset candidates keep their descriptors; an element is retried only once', () => {
    expect(rewriteSrcset('/logos/a.png 1x, /shots/b.png 2x', window.location.origin)).toMatch(
      /^\/logos\/a\.png 1x, https?:\/\/[^ ]+\/shots\/b\.png 2x$/,
    );
    expect(rewriteSrcset('/logos/a.png 1x', window.location.origin)).toBeNull();
    const remove = installMediaFallback();
    document.body.innerHTML = '<img id="i" src="/shots/b.png">';
    const img = document.getElementById('i')!;
    img.dispatchEvent(new Event('error'));
    const first = img.getAttribute('src');
    expect(first).toMatch(/\/shots\/b\.png$/);
    expect(first).not.toBe('/shots/b.png');
    img.setAttribute('src', '/shots/c.png');
    img.dispatchEvent(new Event('error'));
    expect(img.getAttribute('src')).toBe('/shots/c.png');
    remove();
  });
});

describe('router-level desktop hook', () => {
  it.each([
    ['/studio/42?tab=files', '/home', '/studio/42?tab=files'],
    ['/studio/42?tab=files', '/ja/home', '/ja/studio/42?tab=files'],
    ['/ru/play/7', '/ja/home', '/ru/play/7'],
    ['//evil.example/x', '/home', null],
    ['/a\\b', '/home', null],
    [42, '/home', null],
  ])('open-path %s from %s -> %s', (path, current, expected) => {
    expect(openPathTarget(path, current)).toBe(expected);
  });

  it('menu "settings" keeps the language; unknown actions are ignored', () => {
    expect(menuTarget('settings', '/ja/home')).toBe('/ja/settings');
    expect(menuTarget('settings', '/home')).toBe('/settings');
    expect(menuTarget('other', '/home')).toBeNull();
  });

  it('listens to the native menu and open-path events and unlistens on unmount', async () => {
    setDesktopFlagForTests(true);
    const bridge = fakeBridge({});
    let where = '';
    const checks = vi.fn();
    function Host() {
      useDesktopRouterHooks({ checkForUpdates: checks });
      where = useLocation().pathname + useLocation().search;
      return null;
    }
    const view = render(
      <MemoryRouter initialEntries={['/ja/home']}>
        <Host />
      </MemoryRouter>,
    );
    await waitFor(() => expect(bridge.listenerCount('desktop://menu')).toBe(1));
    await waitFor(() => expect(bridge.listenerCount('desktop://open-path')).toBe(1));
    act(() => bridge.emit('desktop://menu', { action: 'settings' }));
    await waitFor(() => expect(where).toBe('/ja/settings'));
    act(() => bridge.emit('desktop://open-path', { path: '/studio/42?tab=files' }));
    await waitFor(() => expect(where).toBe('/ja/studio/42?tab=files'));
    act(() => bridge.emit('desktop://menu', { action: 'check-updates' }));
    expect(checks).toHaveBeenCalledTimes(1);
    view.unmount();
    expect(bridge.listenerCount('desktop://menu')).toBe(0);
    expect(bridge.listenerCount('desktop://open-path')).toBe(0);
  });

  it('native log lines go to the console method of their level', () => {
    const spies = { error: vi.spyOn(console, 'error'), warn: vi.spyOn(console, 'warn'), info: vi.spyOn(console, 'info') };
    for (const s of Object.values(spies)) s.mockImplementation(() => {});
    printNativeLine({ level: 'error', message: 'disk full', target: 'korvel::mirror' });
    printNativeLine({ level: 'warn', message: 'slow' });
    printNativeLine({ level: 'debug', message: 'x' });
    expect(spies.error).toHaveBeenCalledWith('[native:error] disk full (korvel::mirror)');
    expect(spies.warn).toHaveBeenCalledWith('[native:warn] slow');
    expect(spies.info).toHaveBeenCalledWith('[native:info] x');
    for (const s of Object.values(spies)) s.mockRestore();
  });
});
