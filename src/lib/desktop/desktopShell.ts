// What the web interface asks of the desktop program: its three commands, link
// interception, shortcuts of the Windows build and the build-finished notification.
import { IS_DESKTOP_SHELL } from './flag';
import { pageText } from '../i18n/pageText';

export const DESKTOP_EVENTS = { menu: 'desktop://menu', openPath: 'desktop://open-path' } as const;

export type ViewAction = 'reload' | 'zoom_in' | 'zoom_out' | 'zoom_reset' | 'toggle_fullscreen';

let desktopFlag = IS_DESKTOP_SHELL;
/** Tests switch the flag; the page never does. */
export function setDesktopFlagForTests(value: boolean): void {
  desktopFlag = value;
}
export const isDesktop = () => desktopFlag;

const bridge = () => import('./nativeBridge');

export async function desktopOpenExternal(url: string): Promise<void> {
  await (await bridge()).invoke('desktop_open_external', { url });
}

export async function desktopViewAction(action: ViewAction): Promise<void> {
  await (await bridge()).invoke('desktop_view_action', { action });
}

export interface DesktopNotice {
  title: string;
  body: string;
  path?: string | null;
}

export async function desktopNotify({ title, body, path }: DesktopNotice): Promise<boolean> {
  if (!desktopFlag) return false;
  try {
    const shown = await (await bridge()).invoke('desktop_notify', { title, body, path: path ?? null });
    return shown === true;
  } catch (error) {
    console.warn('[desktop] notification failed', error);
    return false;
  }
}

export function isExternalHref(url: URL, origin: string): boolean {
  if (url.protocol === 'mailto:' || url.protocol === 'tel:') return true;
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return false;
  return url.origin !== origin;
}

export function handleExternalLinkClick(event: MouseEvent, open: (url: string) => void, origin: string = window.location.origin): void {
  if (event.defaultPrevented) return;
  if (event.button !== 0 && event.button !== 1) return;
  const start = event.target instanceof Element ? event.target : null;
  const link = start?.closest('a[href]') as HTMLAnchorElement | null;
  if (!link || link.hasAttribute('download')) return;
  let url: URL;
  try {
    url = new URL(link.getAttribute('href') ?? '', window.location.href);
  } catch {
    return;
  }
  if (!isExternalHref(url, origin)) return;
  event.preventDefault();
  open(url.href);
}

export function windowsShortcutAction(event: KeyboardEvent): ViewAction | null {
  if (event.metaKey || event.altKey) return null;
  if (event.key === 'F11' && !event.ctrlKey) return 'toggle_fullscreen';
  if (event.key === 'F5' && !event.ctrlKey) return 'reload';
  if (!event.ctrlKey) return null;
  if ((event.key === 'r' || event.key === 'R') && !event.shiftKey) return 'reload';
  if (event.key === '=' || event.key === '+') return 'zoom_in';
  if (event.key === '-' || event.key === '_') return 'zoom_out';
  if (event.key === '0') return 'zoom_reset';
  return null;
}

/** Alt+Left and Alt+Right walk the window's history, as a browser's keys would. */
export function historyShortcut(event: Pick<KeyboardEvent, 'key' | 'altKey' | 'ctrlKey' | 'metaKey' | 'shiftKey'>): -1 | 1 | null {
  if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return null;
  if (event.key === 'ArrowLeft') return -1;
  if (event.key === 'ArrowRight') return 1;
  return null;
}

export function isWindowsDesktop(): boolean {
  return desktopFlag && /windows/i.test(navigator.userAgent);
}

export function installDesktopShell(): () => void {
  if (!desktopFlag) return () => {};
  const onClick = (event: MouseEvent) =>
    handleExternalLinkClick(event, (url) => {
      desktopOpenExternal(url).catch((error) => console.warn('[desktop] open failed', url, error));
    });
  document.addEventListener('click', onClick);
  document.addEventListener('auxclick', onClick);
  // The window has no toolbar: its history is walked from the keyboard.
  const onHistoryKey = (event: KeyboardEvent) => {
    if (event.defaultPrevented) return;
    const step = historyShortcut(event);
    if (step === null) return;
    event.preventDefault();
    window.history.go(step);
  };
  window.addEventListener('keydown', onHistoryKey);
  let onKey: ((event: KeyboardEvent) => void) | null = null;
  if (isWindowsDesktop()) {
    onKey = (event) => {
      if (event.defaultPrevented) return;
      const action = windowsShortcutAction(event);
      if (!action) return;
      event.preventDefault();
      desktopViewAction(action).catch(() => {});
    };
    window.addEventListener('keydown', onKey);
  }
  return () => {
    document.removeEventListener('click', onClick);
    document.removeEventListener('auxclick', onClick);
    window.removeEventListener('keydown', onHistoryKey);
    if (onKey) window.removeEventListener('keydown', onKey);
  };
}

type Translate = (key: string, fallback: string, values?: Record<string, string>) => string;

/** The notifier's texts live in the common namespace, always loaded with the page. */
const inPageLanguage: Translate = (key, fallback, values) => pageText('common', key, fallback, values);

export interface BuildFinished {
  gameName?: string | null;
  gameId?: string | number | null;
  ok: boolean;
  t?: Translate;
}

export function buildFinishedNotice({ gameName, gameId, ok, t = inPageLanguage }: BuildFinished): DesktopNotice {
  const name = (gameName ?? '').trim() || t('desktopNotify.untitledGame', 'Your game');
  const path =
    gameId !== undefined && gameId !== null && String(gameId) !== '' ? `/studio/${encodeURIComponent(String(gameId))}` : undefined;
  const notice = ok
    ? {
        title: t('desktopNotify.buildReadyTitle', '{{name}} is ready', { name }),
        body: t('desktopNotify.buildReadyBody', 'Your build finished. Open Korvel to play it.'),
      }
    : {
        title: t('desktopNotify.buildFailedTitle', '{{name}} hit a problem', { name }),
        body: t('desktopNotify.buildFailedBody', 'The build stopped before it finished. Open Korvel to see what happened.'),
      };
  return path ? { ...notice, path } : notice;
}

export async function notifyBuildFinished(args: BuildFinished): Promise<boolean> {
  if (!desktopFlag) return false;
  return desktopNotify(buildFinishedNotice(args));
}
