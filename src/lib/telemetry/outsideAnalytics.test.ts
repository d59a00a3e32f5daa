import { describe, expect, it } from 'vitest';
import {
  aliasOutside,
  identifyOutside,
  otherAnalyticsOff,
  registerOutsideProperties,
  resetOutside,
  tellPixelUser,
  trackOutside,
} from './outsideAnalytics';
import { funnelId, funnelStep, startFunnel } from './funnel';
import { semScreen, semVariant } from './semNames';
import { createSafeStorage } from '../storage/safeStorage';
import { MemoryStorage } from '../../test/memoryStorage';

function serviceWindow(overrides: Record<string, unknown> = {}) {
  const calls: unknown[][] = [];
  const record =
    (name: string) =>
    (...args: unknown[]) =>
      void calls.push([name, ...args]);
  const mixpanel = {
    track: record('track'),
    register: record('register'),
    identify: record('identify'),
    alias: record('alias'),
    reset: record('reset'),
    get_property: (name: string) => (name === '$device_id' ? 'dev-1' : undefined),
    people: { set: record('people.set') },
    ...overrides,
  };
  return { win: { mixpanel, __KORVEL_ANALYTICS_OFF: false } as unknown as Window, calls };
}

describe('outside product analytics', () => {
  it('receives scrubbed events and properties, twice registered, and keeps its device id', () => {
    const { win, calls } = serviceWindow();
    const backing = new MemoryStorage();
    const storage = createSafeStorage(() => backing);
    const later: Array<() => void> = [];
    registerOutsideProperties(
      () => ({ landing_page: '/cb?token=abc' }),
      win,
      storage,
      (fn) => later.push(fn),
    );
    later.forEach((fn) => fn());
    trackOutside('Shared', { url: 'https://korvel.example/_pt/k1/play' }, win);
    identifyOutside({ id: 7, username: 'ada', email: 'ada@example.test' }, win, storage);
    aliasOutside(7, win);
    resetOutside(win);
    expect(calls).toEqual([
      ['register', { landing_page: '/cb?token=[Filtered]' }],
      ['register', { landing_page: '/cb?token=[Filtered]' }],
      ['track', 'Shared', { url: 'https://korvel.example/_pt/[Filtered]/play' }],
      ['identify', '7'],
      ['people.set', { id: '7', $email: 'ada@example.test', username: 'ada' }],
      ['alias', '7'],
      ['reset'],
    ]);
    expect(storage.get('mp_device_id')).toBe('dev-1');
  });

  it('tells the advertising pixel only the account id', () => {
    const win = {} as Window & { __korvelPixelUser?: unknown };
    tellPixelUser(7, win);
    expect(win.__korvelPixelUser).toEqual({ external_id: '7' });
    tellPixelUser(null, win);
    expect('__korvelPixelUser' in win).toBe(false);
  });

  it.each([
    ['the entry page said on', { __KORVEL_ANALYTICS_OFF: false }, 'korvel.example', false, false],
    ['the entry page said off', { __KORVEL_ANALYTICS_OFF: true }, 'korvel.example', false, true],
    ['worked out: a public host', {}, 'korvel.example', false, false],
    ['worked out: the desktop program', {}, 'korvel.example', true, true],
    ['worked out: a local host', {}, 'localhost', false, true],
    ['worked out: the disabling flag', { ANALYTICS_DISABLED: 'yes' }, 'korvel.example', false, true],
    ['worked out: the mobile app', { __KORVEL_IN_APP: true }, 'korvel.example', false, true],
  ])('second switch: %s', (_name, globals, hostname, desktop, off) => {
    const win = { ...globals, location: { hostname, pathname: '/' }, navigator: { userAgent: 'Mozilla/5.0' } } as unknown as Window;
    expect(
      otherAnalyticsOff(
        win,
        createSafeStorage(() => new MemoryStorage()),
        desktop,
      ),
    ).toBe(off);
  });

  it('is skipped without the service and survives a throwing one', () => {
    expect(() => trackOutside('x', {}, {} as Window)).not.toThrow();
    const { win } = serviceWindow({
      track: () => {
        throw new Error('blocked');
      },
    });
    expect(() => trackOutside('x', {}, win)).not.toThrow();
  });
});

describe('funnel timing and semantic names', () => {
  it('logs steps against the started funnel', () => {
    const lines: unknown[][] = [];
    const info = console.info;
    console.info = (...args: unknown[]) => void lines.push(args);
    try {
      let t = 100;
      const id = startFunnel(() => t);
      t = 350;
      funnelStep('10_prompt', { chars: 5 }, () => t);
      expect(id).toMatch(/^fnl-([0-9a-f]{8}|[0-9a-z]+-[0-9a-z]{6})$/);
      expect(funnelId()).toBe(id);
      expect(lines).toEqual([
        ['[funnel] ', id, '00_start', '+0ms'],
        ['[funnel] ', id, '10_prompt', '+250ms', { chars: 5 }],
      ]);
    } finally {
      console.info = info;
    }
  });

  it.each([
    ['studio.tab', 'code', ['code', 'preview'], 'studio.tab.code'],
    ['studio.tab', 'game-42', ['code'], 'studio.tab'],
    ['studio.tab', null, ['code'], 'studio.tab'],
    ['a.b.c.d', 'code', ['code'], 'a.b.c.d'],
  ])('variant of %s with %s', (base, value, allowed, name) => {
    expect(semVariant(base, value, allowed)).toBe(name);
  });

  it('names screens only with valid names', () => {
    expect(semScreen('studio.main')).toEqual({ 'data-sem-screen': 'studio.main' });
    expect(semScreen('Studio Main')).toEqual({});
  });
});
