// Hooks that live under the router: the desktop program's listeners and page views.
import { useEffect, useRef } from 'react';
import { useLocation } from 'react-router-dom';
import { useDesktopRouterHooks } from '../lib/desktop/useDesktopRouterHooks';
import { pageName, pageViewed } from '../lib/telemetry';
import { removeInitialLoader } from './ErrorBoundaries';

function usePageViews() {
  const location = useLocation();
  const last = useRef<string | null>(null);
  useEffect(() => {
    const params = new URLSearchParams(location.search);
    params.delete('game');
    const key = location.pathname + (params.toString() ? `?${params}` : '');
    if (key === last.current) return;
    last.current = key;
    if (/^(\/[a-z]{2}(-[A-Z]{2})?)?\/hq(\/|$)/.test(location.pathname)) return;
    pageViewed(pageName(location.pathname), location.pathname);
  }, [location.pathname, location.search]);
}

export function RouterHooks() {
  useDesktopRouterHooks();
  usePageViews();
  useEffect(() => {
    removeInitialLoader();
  }, []);
  return null;
}
