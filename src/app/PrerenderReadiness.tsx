// Prerender mode only: tells the prerenderer when the page may be captured by marking
// the root's first element (see prerenderReadiness.ts).
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useLayoutEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router-dom';
import { createReadiness, currentMountedRoute, markRouteMounted, READINESS_TICK_MS, readTiming } from '../lib/prerenderReadiness';

type PrerenderWindow = Window & { __PRERENDER_TIMING__?: unknown; __PRERENDER_READY__?: boolean };

type UsedNamespaces = { reportNamespaces?: { getUsedNamespaces(): string[] } };

export function PrerenderReadiness() {
  const client = useQueryClient();
  const { i18n } = useTranslation(undefined, { useSuspense: false });
  useEffect(() => {
    const win = window as PrerenderWindow;
    const start = performance.now();
    const step = createReadiness(readTiming(win.__PRERENDER_TIMING__), start);
    const timer = setInterval(() => {
      const first = document.getElementById('root')?.firstElementChild ?? null;
      const used = (i18n as unknown as UsedNamespaces).reportNamespaces?.getUsedNamespaces() ?? [];
      const mark = step(performance.now(), {
        fetching: client.isFetching() > 0,
        namespacesLoaded: used.every((ns) => i18n.hasLoadedNamespace(ns)),
        routeMounted: currentMountedRoute() === window.location.pathname + window.location.search,
        queryRan: client
          .getQueryCache()
          .getAll()
          .some((q) => q.meta?.sessionWide !== true),
        painted: first !== null && first.id !== 'initial-loader',
      });
      if (!mark) return;
      clearInterval(timer);
      const target = first ?? document.getElementById('root');
      target?.setAttribute('data-prerender-ready', mark);
      target?.setAttribute('data-prerender-language', i18n.language);
      win.__PRERENDER_READY__ = true;
    }, READINESS_TICK_MS);
    return () => clearInterval(timer);
  }, [client, i18n]);
  return null;
}

/** Rendered beside the page inside its suspense boundary: it commits only with the page. */
export function RouteMountedMark() {
  const { pathname, search } = useLocation();
  useLayoutEffect(() => markRouteMounted(pathname + search), [pathname, search]);
  return null;
}
