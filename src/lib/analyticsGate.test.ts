import { analyticsOff, hostIn, isFlagOn, isHqPath, isLocalDevHost } from './analyticsGate';
import { inAppMode } from './inApp/inAppMode';
import { isEuropeanTimeZone, pixelOff } from './pixelGate';

describe('analytics gate', () => {
  it.each([
    ['', true],
    ['localhost', true],
    ['LOCALHOST.', true],
    ['::1', true],
    ['[::1]', true],
    ['0.0.0.0', true],
    ['app.localhost', true],
    ['site.test', true],
    ['printer.local', true],
    ['127.3.2.1', true],
    ['10.0.0.8', true],
    ['192.168.1.20', true],
    ['172.16.0.1', true],
    ['172.31.255.1', true],
    ['172.32.0.1', false],
    ['192.169.0.1', false],
    ['11.0.0.1', false],
    ['korvel.ai', false],
    ['localhost.example.com', false],
  ])('local development host %j -> %s', (host, local) => {
    expect(isLocalDevHost(host)).toBe(local);
  });

  it.each([
    [true, true],
    [1, true],
    ['1', true],
    [' TRUE ', true],
    ['yes', true],
    ['no', false],
    ['0', false],
    [0, false],
    [false, false],
    [null, false],
    [undefined, false],
    [{}, false],
  ])('flag %j -> %s', (value, on) => {
    expect(isFlagOn(value)).toBe(on);
  });

  it.each([
    ['staging.korvel.ai', true],
    ['a.b.staging.korvel.ai', true],
    ['staging.korvel.ai.', true],
    ['xstaging.korvel.ai', false],
    ['korvel.ai', false],
  ])('host %s in the staging list -> %s', (host, inside) => {
    expect(hostIn(host, ['staging.korvel.ai'])).toBe(inside);
  });

  it.each([
    ['/hq', true],
    ['/hq/', true],
    ['/ru/hq/users', true],
    ['/hqx', false],
    ['/play/hq', false],
  ])('staff path %s -> %s', (path, hq) => {
    expect(isHqPath(path)).toBe(hq);
  });

  it('is on only when nothing turns it off', () => {
    const base = { pathname: '/', hostname: 'korvel.ai', inApp: false, desktop: false, stagingHosts: [] };
    expect(analyticsOff(base)).toBe(false);
    expect(analyticsOff({ ...base, desktop: true })).toBe(true);
    expect(analyticsOff({ ...base, windowFlag: 1 })).toBe(true);
  });
});

describe('in-app mode', () => {
  it.each([
    ['KorvelApp/1', '/', true, false],
    ['Mozilla/5.0 KorvelApp/12 Mobile', '/app-host/5', true, true],
    ['Mozilla/5.0 KorvelApp/12', '/pt-BR/app-host/5/', true, true],
    ['Mozilla/5.0 KorvelApp/12', '/app-host/5/extra', true, false],
    ['Mozilla/5.0 XKorvelApp/1', '/app-host/5', false, false],
    ['KorvelApp/x', '/app-host/5', false, false],
  ])('%s at %s', (ua, path, inApp, inAppHost) => {
    expect(inAppMode(ua, path)).toEqual({ inApp, inAppHost });
  });
});

describe('pixel gate', () => {
  it.each([
    ['Europe/Berlin', true],
    ['GB', true],
    ['Atlantic/Faeroe', true],
    ['CET', true],
    ['America/New_York', false],
    ['Asia/Tokyo', false],
    ['', false],
  ])('time zone %s is European -> %s', (tz, eu) => {
    expect(isEuropeanTimeZone(tz)).toBe(eu);
  });

  const on = {
    analyticsOff: false,
    hostname: 'www.korvel.ai',
    siteHosts: ['korvel.ai', 'www.korvel.ai'],
    framed: false,
    timeZone: 'America/New_York',
  };
  it.each([
    ['allowed', {}, false],
    ['analytics off', { analyticsOff: true }, true],
    ['not a site host', { hostname: 'evil.example' }, true],
    ['subdomain is not a site host', { hostname: 'game.korvel.ai' }, true],
    ['framed', { framed: true }, true],
    ['European zone', { timeZone: 'Europe/Paris' }, true],
  ])('%s -> off %s', (_n, patch, off) => {
    expect(pixelOff({ ...on, ...patch })).toBe(off);
  });
});
