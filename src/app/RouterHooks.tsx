// Hooks that live under the router: the desktop program's listeners and page views.
import { useEffect, useRef, useState } from 'react';
import { useLocation } from 'react-router-dom';
import { useAuth } from '../auth/AuthProvider';
import { isDesktop } from '../lib/desktop/desktopShell';
import { useDeepLinks } from './useDeepLinks';
import { useDesktopRouterHooks } from '../lib/desktop/useDesktopRouterHooks';
import { createLocationTracker } from '../lib/telemetry';
import { startImpressions } from '../lib/telemetry/impressions';
import { startVisitTracking } from '../lib/telemetry/visit';
import { removeInitialLoader } from './ErrorBoundaries';
import { useScrollRestoration } from './scrollRestoration';

function usePageViews() {
  const location = useLocation();
  const [track] = useState(() => createLocationTracker());
  useEffect(() => {
    track(location.pathname, location.search);
  }, [track, location.pathname, location.search]);
}

export const FOCUS_REFRESH_GAP_MS = 30000;

/** Desktop program, signed in: coming back to the window refreshes the user record. */
function useFocusRefresh() {
  const { user, refreshUser } = useAuth();
  const last = useRef(0);
  const signedIn = user !== null;
  useEffect(() => {
    if (!isDesktop() || !signedIn) return;
    const onFocus = () => {
      const now = Date.now();
      if (now - last.current < FOCUS_REFRESH_GAP_MS) return;
      last.current = now;
      void refreshUser();
    };
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [signedIn, refreshUser]);
}

export function RouterHooks() {
  useDesktopRouterHooks();
  useDeepLinks();
  useFocusRefresh();
  usePageViews();
  useScrollRestoration();
  useEffect(() => startImpressions(), []);
  useEffect(() => startVisitTracking(), []);
  useEffect(() => {
    // The launch timeline: the page itself now stands where the loader stood, and is
    // painted by the time a task queued in the next frame runs.
    performance.mark('korvel:page-shown');
    requestAnimationFrame(() => setTimeout(() => performance.mark('korvel:page-painted'), 0));
    removeInitialLoader();
  }, []);
  return null;
}
