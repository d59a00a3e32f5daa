import { describe, expect, it } from 'vitest';
import { createSafeStorage } from '../storage';
import { MemoryStorage } from '../../test/memoryStorage';
import { createDeepLinkRouter, type DeepLinkDeps } from '../../app/deepLinkRouter';
import { DeepLinkGate, HandledList, DEEP_LINK_TEXTS, safeOpenPath } from './deepLinks';
import { openPathTarget } from './useDesktopRouterHooks';
import { START_BUILD_STATE, startBuildAsked } from '../../planChat/rules';

const APP = 'https://app.invalid';

function router() {
  const went: string[] = [];
  const deps: DeepLinkDeps = {
    navigate: (to) => went.push(to),
    navigateExact: (to) => went.push(to),
    currentPathname: () => '/home',
    startAddress: () => null,
    exchange: async () => ({ key: 'K' }),
    storeKey: () => {},
    refreshUser: async () => {},
    fetchUser: async () => ({ id: 1, username: 'a', has_seen_welcome: true }) as never,
    takeSignInPending: () => true,
    takeReturnPath: () => null,
    track: () => {},
    toast: () => {},
    text: (key) => DEEP_LINK_TEXTS[key],
    log: { info: () => {}, warn: () => {}, error: () => {} },
  };
  const route = createDeepLinkRouter(deps, new DeepLinkGate(new HandledList(createSafeStorage(() => new MemoryStorage()))));
  return { went, route };
}

/** Where the browser would go for a path the app navigates to. */
const landsOn = (path: string) => new URL(path, APP);

// Paths that reach "open" (decoded from the link's query) or the native open-path event.
// Each would, once the browser parses it (dropping tabs and newlines) or something decodes
// it once more, name another host, run script, or hide what it names.
const HOSTILE_PATHS: Array<[string, string]> = [
  ['an encoded tab between the slashes', '/\t/evil.example'],
  ['a newline between the slashes', '/\n/evil.example'],
  ['a carriage return between the slashes', '/\r/evil.example'],
  ['a tab after the slashes', '//\tevil.example'],
  ['a leading tab before two slashes', '\t//evil.example'],
  ['a NUL byte', '/studio/1\u0000'],
  ['a DEL', '/studio/\u007f1'],
  ['a C1 control', '/studio/\u00851'],
  ['a line separator', '/studio/\u20281'],
  ['a percent-encoded tab between the slashes', '/%09/evil.example'],
  ['a percent-encoded newline', '/%0a/evil.example'],
  ['a percent-encoded NUL', '/studio/%00'],
  ['a twice-encoded tab', '/%2509/evil.example'],
  ['an encoded slash that makes two', '/%2Fevil.example'],
  ['an encoded slash after the first', '/%2F/evil.example'],
  ['a twice-encoded slash', '/%252Fevil.example'],
  ['an encoded backslash', '/%5Cevil.example'],
  ['a backslash', '/\\evil.example'],
  ['a dot segment that leaves two slashes', '/.//evil.example'],
  ['an encoded dot segment that leaves two slashes', '/%2e//evil.example'],
  ['two slashes', '//evil.example'],
  ['three slashes', '///evil.example'],
  ['a full address', 'https://evil.example/'],
  ['a script address', 'javascript:alert(1)'],
  ['a script address behind a tab', '\tjavascript:alert(1)'],
  ['a data address', 'data:text/html,<b>x</b>'],
  ['a relative path', 'studio/1'],
  ['an empty path', ''],
];

describe('hostile in-app paths', () => {
  it.each(HOSTILE_PATHS)('%s is refused by the open check', (_what, path) => {
    expect(safeOpenPath(path)).toBeNull();
  });

  it.each(HOSTILE_PATHS)('%s is refused by the native open-path event', (_what, path) => {
    expect(openPathTarget(path, '/ru/home')).toBeNull();
  });

  it.each(HOSTILE_PATHS)('%s, handed over in an "open" link, opens nothing', async (_what, path) => {
    const { went, route } = router();
    await route(`korvel://open?path=${encodeURIComponent(path)}`, 'live');
    expect(went).toEqual([]);
  });
});

// Links whose host-and-path part itself is hostile: the page path they name must not
// leave the app either.
const HOSTILE_LINKS: Array<[string, string]> = [
  ['a raw tab as the head', 'korvel://\t/evil.example'],
  ['a raw newline inside the path', 'korvel://studio/\n/evil.example'],
  ['an encoded tab as the head', 'korvel://%09/evil.example'],
  ['an encoded slash pair as the head', 'korvel://%2F%2Fevil.example'],
  ['an encoded slash as the head', 'korvel://%2Fevil.example'],
  ['an encoded backslash as the head', 'korvel://%5Cevil.example'],
  ['a backslash as the head', 'korvel://\\evil.example'],
  ['a control character in the query', 'korvel://studio/1?tab=%0a//evil.example'],
  ['a raw control character in the query', 'korvel://studio/1?tab=\t'],
  ['an open link to another host', 'korvel://open?path=https%3A%2F%2Fevil.example'],
  ['an open link with a script address', 'korvel://open?path=javascript%3Aalert(1)'],
  ['an open link with a tab (the reported one)', 'korvel://open?path=%2F%09%2Fevil.example'],
];

describe('hostile links', () => {
  it.each(HOSTILE_LINKS)('%s opens nothing', async (_what, url) => {
    const { went, route } = router();
    await route(url, 'live');
    expect(went).toEqual([]);
  });
});

// What must keep working: in-app pages, with queries and fragments, whose address
// stays on the app's own host.
const GOOD_LINKS: Array<[string, string]> = [
  ['korvel://open?path=%2Fstudio%2F42', '/studio/42'],
  ['korvel://open?path=%2Fstudio%2F42%3Ftab%3Dfiles%23a', '/studio/42?tab=files#a'],
  ['korvel://open?path=%2Fru%2Fplay%2F7', '/ru/play/7'],
  ['korvel://open?path=%2Fsearch%3Fq%3Da%252Fb', '/search?q=a%2Fb'],
  ['KORVEL://Studio/42?tab=files', '/studio/42?tab=files'],
  ['korvel://library', '/library'],
];

describe('in-app links still open', () => {
  it.each(GOOD_LINKS)('%s opens %s on the app itself', async (url, path) => {
    const { went, route } = router();
    await route(url, 'live');
    expect(went).toEqual([path]);
    expect(landsOn(went[0]).origin).toBe(APP);
  });
});

// A link may open a page with an action's key in its address; the page waits for the
// user: only the app's own control (its navigation state) starts the action.
const ACTION_LINKS: Array<[string, string]> = [
  ['korvel://plan/5/review?start=1', '/plan/5/review?start=1'],
  ['korvel://open?path=%2Fplan%2F5%2Freview%3Fstart%3D1', '/plan/5/review?start=1'],
  ['KORVEL://Plan/5/Review?start=1&x=2', '/plan/5/Review?start=1&x=2'],
];

describe('links never start an action', () => {
  it.each(ACTION_LINKS)('%s opens the plan review without building', async (url, path) => {
    const { went, route } = router();
    await route(url, 'live');
    expect(went).toEqual([path]);
    // the router hands over an address only, never the state the app's own button sends
    expect(startBuildAsked(landsOn(went[0]).search, undefined)).toBe(false);
    expect(startBuildAsked(landsOn(went[0]).search, START_BUILD_STATE)).toBe(true);
  });
});
