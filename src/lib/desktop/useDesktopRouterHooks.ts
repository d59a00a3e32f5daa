// Mounted once under the router: the desktop shell's listeners and the native menu and
// open-path events. Does nothing in a browser.
import { useEffect, useRef } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { isLanguage } from '../i18n/languages';
import { languagePrefix, splitLanguagePath } from '../i18n/paths';
import { safeOpenPath } from './deepLinks';
import { DESKTOP_EVENTS, installDesktopShell, isDesktop } from './desktopShell';

/** An app path the native side may ask for, under the current language unless it names one. */
export function openPathTarget(given: unknown, currentPathname: string): string | null {
  const path = safeOpenPath(given);
  if (path === null) return null;
  const pathPart = path.split(/[?#]/)[0];
  const first = pathPart.split('/')[1];
  if (isLanguage(first)) return path;
  return languagePrefix(splitLanguagePath(currentPathname).language) + path;
}

export interface MenuDeps {
  checkForUpdates?: () => void;
}

export function menuTarget(action: unknown, currentPathname: string): string | null {
  if (action !== 'settings') return null;
  return `${languagePrefix(splitLanguagePath(currentPathname).language)}/settings`;
}

export function useDesktopRouterHooks(deps: MenuDeps = {}): void {
  const navigate = useNavigate();
  const location = useLocation();
  const pathRef = useRef(location.pathname);
  pathRef.current = location.pathname;
  const depsRef = useRef(deps);
  depsRef.current = deps;

  useEffect(() => {
    if (!isDesktop()) return;
    const removeShell = installDesktopShell();
    let alive = true;
    const unlisteners: Array<() => void> = [];
    const keep = (unlisten: () => void) => {
      if (alive) unlisteners.push(unlisten);
      else unlisten();
    };
    import('./nativeBridge')
      .then(({ listen }) => {
        listen<{ action?: string }>(DESKTOP_EVENTS.menu, (e) => {
          const action = e.payload?.action;
          if (action === 'check-updates') {
            const check = depsRef.current.checkForUpdates;
            if (check) check();
            else void import('./updater').then((m) => m.requestUpdateCheck()).catch(() => {});
            return;
          }
          const target = menuTarget(action, pathRef.current);
          if (target) navigate(target);
        }).then(keep, () => {});
        listen<{ path?: unknown }>(DESKTOP_EVENTS.openPath, (e) => {
          const target = openPathTarget(e.payload?.path, pathRef.current);
          if (target) navigate(target);
        }).then(keep, () => {});
      })
      .catch(() => {});
    return () => {
      alive = false;
      removeShell();
      for (const unlisten of unlisteners.splice(0)) unlisten();
    };
  }, [navigate]);
}
