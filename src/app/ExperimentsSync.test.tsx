import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, render, screen } from '@testing-library/react';
import { http, HttpResponse } from 'msw';
import { AuthProvider } from '../auth/AuthProvider';
import { Session } from '../auth/session';
import { API_ORIGIN } from '../lib/config/buildSettings';
import { useExperiment } from '../lib/experiments/useExperiment';
import { serveFixtureApi } from '../test/fixtureApi';
import { ExperimentsSync } from './ExperimentsSync';

const { server } = serveFixtureApi(API_ORIGIN);

function Variant({ userId }: { userId: number }) {
  return <p data-testid="variant">{useExperiment('build_rating_ask', userId)}</p>;
}

function sessionOf(user: { id: number; username: string } | null) {
  const session = new Session({ storage: { get: () => null } as never } as never);
  vi.spyOn(session, 'getState').mockReturnValue({ user, loading: false, connectionProblem: null, sessionEndedFor: null } as never);
  return session;
}

describe('the server assignments at start', () => {
  it.each([
    { name: 'a screen reading a variant beside the session load', screens: 1 },
    { name: 'two such screens', screens: 2 },
    { name: 'no screen', screens: 0 },
  ])('are asked for once: $name', async ({ screens }) => {
    let asked = 0;
    server.use(
      http.get(`${API_ORIGIN}/api/users/experiments/active/`, () => {
        asked += 1;
        return HttpResponse.json({ assignments: { build_rating_ask: 'server-variant' } });
      }),
    );
    render(
      <QueryClientProvider client={new QueryClient()}>
        <AuthProvider session={sessionOf({ id: 7, username: 'ada' })} bridge={null}>
          <ExperimentsSync />
          {Array.from({ length: screens }, (_, i) => (
            <Variant key={i} userId={7} />
          ))}
        </AuthProvider>
      </QueryClientProvider>,
    );
    await vi.waitFor(() => expect(asked).toBe(1));
    if (screens > 0)
      await vi.waitFor(() =>
        expect(screen.getAllByTestId('variant').map((n) => n.textContent)).toEqual(Array(screens).fill('server-variant')),
      );
    await act(async () => new Promise((r) => setTimeout(r, 50)));
    expect(asked).toBe(1);
  });
});
