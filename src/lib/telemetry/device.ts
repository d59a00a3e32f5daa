// Device facts sent with every batch, from the user agent and the screen.

export interface DeviceInfo {
  type: 'tablet' | 'mobile' | 'desktop';
  os: string;
  browser: string;
  browser_version: string;
  in_app?: string;
  screen_width?: number;
  screen_height?: number;
  viewport_width?: number;
  viewport_height?: number;
  pixel_ratio?: number;
  touch?: boolean;
  language?: string;
  timezone?: string;
}

export function detectOs(ua: string, touchPoints = 0): string {
  if (/iPad/.test(ua) || (/Macintosh/.test(ua) && touchPoints > 1)) return 'iPadOS';
  if (/iPhone|iPod/.test(ua)) return 'iOS';
  if (/Android/.test(ua)) return 'Android';
  if (/CrOS/.test(ua)) return 'ChromeOS';
  if (/Windows/.test(ua)) return 'Windows';
  if (/Mac OS X|Macintosh/.test(ua)) return 'macOS';
  if (/Linux/.test(ua)) return 'Linux';
  return 'other';
}

const BROWSERS: Array<[string, RegExp]> = [
  ['Edge', /Edg(?:e|A|iOS)?\/([\d.]+)/],
  ['Opera', /(?:OPR|Opera)\/([\d.]+)/],
  ['Samsung Internet', /SamsungBrowser\/([\d.]+)/],
  ['Firefox', /(?:Firefox|FxiOS)\/([\d.]+)/],
  ['Chrome', /(?:Chrome|CriOS)\/([\d.]+)/],
  ['Safari', /Version\/([\d.]+).*Safari/],
  ['WebKit', /AppleWebKit\/([\d.]+)/],
];

export function detectBrowser(ua: string): { browser: string; browser_version: string } {
  for (const [name, pattern] of BROWSERS) {
    const m = pattern.exec(ua);
    if (m) return { browser: name, browser_version: m[1] };
  }
  return { browser: 'other', browser_version: '' };
}

export function detectInApp(ua: string): string | undefined {
  if (/Instagram/i.test(ua)) return 'instagram';
  if (/FBAN|FBAV|FB_IAB/.test(ua)) return 'facebook';
  if (/musical_ly|TikTok|BytedanceWebview/i.test(ua)) return 'tiktok';
  if (/\bLine\//.test(ua)) return 'line';
  if (/Snapchat/i.test(ua)) return 'snapchat';
  return undefined;
}

export function detectType(ua: string, os: string): DeviceInfo['type'] {
  if (os === 'iPadOS' || (os === 'Android' && !/Mobile/.test(ua)) || /Tablet/i.test(ua)) return 'tablet';
  if (os === 'iOS' || os === 'Android' || /Mobi/.test(ua)) return 'mobile';
  return 'desktop';
}

export function detectDevice(win: Window = window): DeviceInfo {
  const ua = win.navigator.userAgent;
  const os = detectOs(ua, win.navigator.maxTouchPoints ?? 0);
  const info: DeviceInfo = { type: detectType(ua, os), os, ...detectBrowser(ua) };
  const inApp = detectInApp(ua);
  if (inApp) info.in_app = inApp;
  info.screen_width = win.screen?.width;
  info.screen_height = win.screen?.height;
  info.viewport_width = win.innerWidth;
  info.viewport_height = win.innerHeight;
  info.pixel_ratio = win.devicePixelRatio;
  info.touch = (win.navigator.maxTouchPoints ?? 0) > 0;
  info.language = win.navigator.language;
  const timezone = pageTimezone();
  if (timezone) info.timezone = timezone;
  return info;
}

let timezone: string | null | undefined;

interface TemporalNow {
  Now?: { timeZoneId?: () => string };
}

/**
 * The zone is read once a page: every event batch asks, and the first date format a
 * page builds costs tens of milliseconds. Temporal's clock answers at a quarter of that.
 */
function pageTimezone(): string | null {
  if (timezone === undefined) {
    try {
      const temporal = (globalThis as { Temporal?: TemporalNow }).Temporal;
      timezone = temporal?.Now?.timeZoneId?.() || Intl.DateTimeFormat().resolvedOptions().timeZone || null;
    } catch {
      timezone = null;
    }
  }
  return timezone;
}
