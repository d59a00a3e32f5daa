import { lazy, Suspense } from 'react';
import { AppProviders } from './app/AppProviders';
import { AppRoutes } from './app/AppRoutes';
import { InAppHostApp } from './app/InAppHostApp';
import { IN_APP_HOST } from './lib/inApp/inAppHost';

// The kit gallery and the sync harness exist only in bundles built for the browser tests.
const KIT_PAGE = import.meta.env.VITE_KORVEL_KIT_PAGE === '1';
const KitGallery = KIT_PAGE ? lazy(() => import('./dev/KitGallery')) : null;
const SyncHarness = KIT_PAGE ? lazy(() => import('./dev/SyncHarness')) : null;
const ChatHarness = KIT_PAGE ? lazy(() => import('./dev/ChatHarness')) : null;
const WorkspaceHarness = KIT_PAGE ? lazy(() => import('./dev/WorkspaceHarness')) : null;
const AgentHarness = KIT_PAGE ? lazy(() => import('./dev/AgentHarness')) : null;

function isKitPage(pathname: string): boolean {
  return /^(\/[a-z]{2}(-[A-Z]{2})?)?\/_kit\/?$/.test(pathname);
}

export function App() {
  if (IN_APP_HOST) return <InAppHostApp />;
  if (KitGallery && isKitPage(window.location.pathname)) {
    return (
      <Suspense fallback={null}>
        <KitGallery />
      </Suspense>
    );
  }
  if (SyncHarness && /^\/_sync\/[0-9]+\/?$/.test(window.location.pathname)) {
    return (
      <AppProviders>
        <Suspense fallback={null}>
          <SyncHarness />
        </Suspense>
      </AppProviders>
    );
  }
  if (WorkspaceHarness && /^\/_workspace\/[0-9]+\/?$/.test(window.location.pathname)) {
    return (
      <AppProviders>
        <Suspense fallback={null}>
          <WorkspaceHarness />
        </Suspense>
      </AppProviders>
    );
  }
  if (AgentHarness && /^\/_agent\/[0-9]+\/?$/.test(window.location.pathname)) {
    return (
      <AppProviders>
        <Suspense fallback={null}>
          <AgentHarness />
        </Suspense>
      </AppProviders>
    );
  }
  if (ChatHarness && /^\/_chat\/[0-9]+\/?$/.test(window.location.pathname)) {
    return (
      <AppProviders>
        <Suspense fallback={null}>
          <ChatHarness />
        </Suspense>
      </AppProviders>
    );
  }
  return (
    <AppProviders>
      <AppRoutes />
    </AppProviders>
  );
}
