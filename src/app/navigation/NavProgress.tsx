// The thin bar at the top while a navigation waits on what the new page needs, and after
// eight seconds a pill offering to load the page afresh.
import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useLocation } from 'react-router-dom';
import { useMediaQuery } from '../../components/kit';
import { useTexts } from '../../lib/i18n/useTexts';
import { commitNavigation, installNavCounting, isBusy, navState, startNavigation, subscribeNav } from './navStore';
import { ProgressMachine, SLOW_MS, progressScale, type ProgressState } from './progressMachine';

const TEXTS = { 'navProgress.slow': 'Still loading…', 'navProgress.reload': 'Reload' } as const;

/** Starts a navigation on every history change, before the router renders the new page. */
function useHistoryNavigations(): void {
  useEffect(() => {
    const push = history.pushState;
    const replace = history.replaceState;
    const start = (url?: string | URL | null) => {
      try {
        const to = new URL(String(url ?? location.href), location.href);
        startNavigation(to.pathname + to.search);
      } catch {
        // not an address: nothing to wait for
      }
    };
    history.pushState = function (...args: Parameters<History['pushState']>) {
      start(args[2]);
      return push.apply(this, args);
    };
    history.replaceState = function (...args: Parameters<History['replaceState']>) {
      start(args[2]);
      return replace.apply(this, args);
    };
    const onPop = () => startNavigation(location.pathname + location.search);
    window.addEventListener('popstate', onPop, true);
    return () => {
      history.pushState = push;
      history.replaceState = replace;
      window.removeEventListener('popstate', onPop, true);
    };
  }, []);
}

export function NavProgress() {
  const client = useQueryClient();
  const location = useLocation();
  const t = useTexts<keyof typeof TEXTS>('common', TEXTS, { suspense: false });
  const reduced = useMediaQuery('(prefers-reduced-motion: reduce)');
  const nav = useSyncExternalStore(subscribeNav, navState, navState);
  const busy = isBusy(nav);
  const bar = useRef<HTMLDivElement>(null);
  const [state, setState] = useState<ProgressState>('idle');
  const [slow, setSlow] = useState(false);
  const machine = useRef<ProgressMachine | null>(null);
  machine.current ??= new ProgressMachine({
    now: () => performance.now(),
    setTimeout: (fn, ms) => window.setTimeout(fn, ms),
    clearTimeout: (id) => window.clearTimeout(id as number),
    frame: (fn) => void requestAnimationFrame(fn),
    onState: setState,
  });

  useHistoryNavigations();
  useEffect(() => installNavCounting(client), [client]);
  useLayoutEffect(() => commitNavigation(location.pathname), [location.key, location.pathname]);
  useEffect(() => {
    if (busy) machine.current!.busy();
    else machine.current!.idle();
  }, [busy]);
  useEffect(() => {
    if (!busy) {
      setSlow(false);
      return;
    }
    const timer = window.setTimeout(() => setSlow(true), SLOW_MS);
    return () => window.clearTimeout(timer);
  }, [busy, nav.navToken]);

  // The bar grows every frame while shown; the document says it is busy.
  useEffect(() => {
    const root = document.documentElement;
    if (state !== 'shown') {
      root.removeAttribute('aria-busy');
      if (state === 'idle') root.removeAttribute('data-nav-progress');
      return;
    }
    root.setAttribute('data-nav-progress', 'on');
    root.setAttribute('aria-busy', 'true');
    const shownAt = machine.current!.shownAt;
    let frame = 0;
    const grow = () => {
      if (bar.current) bar.current.style.transform = `scaleX(${progressScale(performance.now() - shownAt, reduced)})`;
      frame = requestAnimationFrame(grow);
    };
    grow();
    return () => cancelAnimationFrame(frame);
  }, [state, reduced]);

  const dataState =
    state === 'shown' ? (reduced ? 'static' : 'loading') : state === 'ending' ? 'hold' : state === 'finishing' ? 'done' : undefined;
  return (
    <>
      <div
        ref={bar}
        className="nav-progress pointer-events-none fixed inset-x-0 top-0 z-[2000] h-0.5 origin-left bg-fg transition-opacity data-[state=done]:opacity-0"
        data-state={dataState}
        hidden={state === 'idle' || state === 'waiting'}
        aria-hidden
      />
      {slow && (
        <div
          role="status"
          className="fixed left-1/2 top-3 z-[2000] flex -translate-x-1/2 items-center gap-3 rounded-full bg-surface-2 px-4 py-2 text-sm shadow"
        >
          {t('navProgress.slow')}
          <button
            type="button"
            className="font-medium underline"
            onClick={() => {
              const to = navState().pendingTo;
              if (to) window.location.assign(to);
              else window.location.reload();
            }}
          >
            {t('navProgress.reload')}
          </button>
        </div>
      )}
    </>
  );
}
