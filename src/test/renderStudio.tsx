// Renders studio components inside the real studio provider, signed in as the fixture's
// seeded user, against the fixture API that the test file serves at `origin`.
import { render } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router-dom';
import { SEED_KEY } from '../../web-tests/fixture-server/fixture.mjs';
import { AuthProvider } from '../auth/AuthProvider';
import { createApiClient } from '../lib/api/client';
import { createSafeStorage } from '../lib/storage/safeStorage';
import { StudioProvider } from '../studio/StudioProvider';
import { MemoryStorage } from './memoryStorage';

function PathReporter({ onPath }: { onPath: (path: string) => void }) {
  onPath(useLocation().pathname);
  return null;
}

export function renderStudio(origin: string, path: string, children: ReactNode, onPath?: (path: string) => void) {
  const backing = new MemoryStorage();
  const storage = createSafeStorage(() => backing);
  storage.set('auth_token', SEED_KEY);
  const quiet = { log() {}, warn() {}, error() {} };
  const api = createApiClient({ baseURL: `${origin}/api`, apiOrigin: origin, storage, logger: quiet });
  return render(
    <QueryClientProvider client={new QueryClient()}>
      <AuthProvider api={api} storage={storage}>
        <MemoryRouter initialEntries={[path]}>
          {onPath ? <PathReporter onPath={onPath} /> : null}
          <Routes>
            <Route path="/studio/:gameId" element={<StudioProvider>{children}</StudioProvider>} />
            <Route path="/play/:gameId" element={<p>play page</p>} />
          </Routes>
        </MemoryRouter>
      </AuthProvider>
    </QueryClientProvider>,
  );
}
