// The mobile application's game host: a reduced stack (no connection overlay, no
// desktop or tracking hooks) around the one route it serves.
import { QueryClientProvider } from '@tanstack/react-query';
import { Suspense, type ReactNode } from 'react';
import { HelmetProvider } from 'react-helmet-async';
import { BrowserRouter, Outlet, Route, Routes, useParams } from 'react-router-dom';
import { AuthProvider } from '../auth/AuthProvider';
import { isLanguage } from '../lib/i18n/languages';
import PlaceholderPage from '../pages/PlaceholderPage';
import { FullPageSpinner } from '../components/pageFrame';
import { createQueryClient, ThemedToaster } from './AppProviders';
import { AppErrorBoundary, ChunkErrorBoundary } from './ErrorBoundaries';
import { Pages } from './pages';
import { ThemeProvider } from '../components/ThemeProvider';

function HostLanguageRoute() {
  const { lang } = useParams();
  if (lang !== undefined && !isLanguage(lang)) return <Pages.NotFoundPage />;
  return <Outlet />;
}

function PageOutlet({ children }: { children: ReactNode }) {
  return (
    <ChunkErrorBoundary>
      <Suspense fallback={<FullPageSpinner />}>{children}</Suspense>
    </ChunkErrorBoundary>
  );
}

export function InAppHostRoutes() {
  const routes = (
    <>
      <Route path="app-host/:gameId" element={<PlaceholderPage name="AppHostPage" />} />
      <Route path="*" element={<Pages.NotFoundPage />} />
    </>
  );
  return (
    <PageOutlet>
      <Routes>
        <Route path="/" element={<HostLanguageRoute />}>
          {routes}
        </Route>
        <Route path="/:lang" element={<HostLanguageRoute />}>
          {routes}
        </Route>
      </Routes>
    </PageOutlet>
  );
}

export function InAppHostApp({
  queryClient = createQueryClient(),
  children,
}: {
  queryClient?: ReturnType<typeof createQueryClient>;
  children?: ReactNode;
}) {
  return (
    <AppErrorBoundary>
      <HelmetProvider>
        <ThemeProvider>
          <QueryClientProvider client={queryClient}>
            <AuthProvider>
              <ThemedToaster />
              <BrowserRouter>{children ?? <InAppHostRoutes />}</BrowserRouter>
            </AuthProvider>
          </QueryClientProvider>
        </ThemeProvider>
      </HelmetProvider>
    </AppErrorBoundary>
  );
}
