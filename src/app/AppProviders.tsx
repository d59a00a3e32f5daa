// The provider stack, outermost first: error boundary, head manager, theme, query
// cache, session with the toaster and the connection overlay, then the router.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { type ReactNode } from 'react';
import { HelmetProvider } from 'react-helmet-async';
import { BrowserRouter } from 'react-router-dom';
import { Toaster } from 'sonner';
import { AuthProvider } from '../auth/AuthProvider';
import { api } from '../lib/api';
import { isDesktop } from '../lib/desktop/desktopShell';
import { setTelemetryAuthorization, telemetrySessionHooks } from '../lib/telemetry';
import { ConnectionProblemOverlay } from './ConnectionProblemOverlay';
import { DesktopOfflineGate } from './DesktopOfflineGate';
import { useFrameTexts } from '../lib/i18n/commonTexts';
import { AppErrorBoundary } from './ErrorBoundaries';
import { PrerenderReadiness } from './PrerenderReadiness';
import { isPrerender } from '../lib/prerenderReadiness';
import { RouterHooks } from './RouterHooks';
import { NavProgress } from './navigation/NavProgress';
import { SearchSpotlightProvider } from '../shell/SearchSpotlight';
import { ExperimentsSync } from './ExperimentsSync';
import { ReportUserSync } from './ReportUserSync';
import { ThemeProvider, useTheme } from '../components/ThemeProvider';
import { UpdateNotification } from './UpdateNotification';

export function createQueryClient(): QueryClient {
  return new QueryClient({ defaultOptions: { queries: { retry: 1, refetchOnWindowFocus: false } } });
}

export function ThemedToaster() {
  const { theme } = useTheme();
  const t = useFrameTexts();
  return (
    <Toaster
      position="top-right"
      richColors
      closeButton
      theme={theme}
      containerAriaLabel={t('toaster.label')}
      toastOptions={{ closeButtonAriaLabel: t('toaster.close') }}
    />
  );
}

export function AppProviders({ children, queryClient = createQueryClient() }: { children: ReactNode; queryClient?: QueryClient }) {
  setTelemetryAuthorization(() => api.authorization());
  return (
    <AppErrorBoundary>
      <HelmetProvider>
        <ThemeProvider>
          <QueryClientProvider client={queryClient}>
            {isPrerender() && <PrerenderReadiness />}
            <AuthProvider hooks={telemetrySessionHooks}>
              <ThemedToaster />
              <ExperimentsSync />
              <ReportUserSync />
              <ConnectionProblemOverlay />
              {isDesktop() && (
                <>
                  <DesktopOfflineGate />
                  <UpdateNotification />
                </>
              )}
              <BrowserRouter>
                <RouterHooks />
                <NavProgress />
                <SearchSpotlightProvider />
                {children}
              </BrowserRouter>
            </AuthProvider>
          </QueryClientProvider>
        </ThemeProvider>
      </HelmetProvider>
    </AppErrorBoundary>
  );
}
