import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { http, HttpResponse } from 'msw';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, describe, expect, it } from 'vitest';
import { SEED_KEY } from '../../web-tests/fixture-server/fixture.mjs';
import { AuthProvider } from '../auth/AuthProvider';
import { createApiClient } from '../lib/api/client';
import { API_ORIGIN, REST_BASE } from '../lib/config/buildSettings';
import { localStore, sessionStore } from '../lib/storage';
import { serveFixtureApi } from '../test/fixtureApi';
import { rememberPlayIntent } from './metadata';
import { railCount } from './PlayerPanels';
import PlayerShell from './PlayerShell';
import { playingNowOf, showsPlayingNow } from './presence';
import type { PublicGame } from './publicGame';
import { chatAvailable, flipFavorite, reportGame } from './social';

const { fixture, server } = serveFixtureApi(API_ORIGIN);

const orbit: PublicGame & { public_id: string } = {
  id: 501,
  public_id: 'orbit501',
  slug: 'orbit',
  name: 'Orbit',
  user: 'bob',
  is_public: true,
  favorite_count: 4,
  is_favorited: false,
  download_url: 'https://play.example/g/',
};

const quiet = { log() {}, warn() {}, error() {} };

function renderShell(game: PublicGame, { signedIn }: { signedIn: boolean }) {
  if (signedIn) localStore.set('auth_token', SEED_KEY);
  fixture.model.publicGames.push({ ...game });
  return render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <AuthProvider
        api={createApiClient({ baseURL: REST_BASE, apiOrigin: API_ORIGIN, storage: localStore, logger: quiet })}
        storage={localStore}
      >
        <MemoryRouter initialEntries={[`/play/${game.public_id}`]}>
          <PlayerShell game={game} surface="play" />
        </MemoryRouter>
      </AuthProvider>
    </QueryClientProvider>,
  );
}

const favoriteRequests = () => fixture.requests({ method: 'POST', path: '/api/games/501/favorite/' });

afterEach(() => {
  localStore.remove('auth_token');
  sessionStore.remove('korvel_play_intent');
});

describe('favourite and follow around the game', () => {
  it('a signed-out press keeps the wish and opens sign-up; signed in later, the game is favourited without a second press', async () => {
    const first = renderShell(orbit, { signedIn: false });
    fireEvent.click(await screen.findByRole('button', { name: 'Favorite (4)' }));
    // The sign-in dialog is loaded on demand.
    expect(await screen.findByRole('dialog', {}, { timeout: 10_000 })).toBeTruthy();
    expect(favoriteRequests()).toHaveLength(0);
    expect(JSON.parse(sessionStore.get('korvel_play_intent')!)).toMatchObject({ ref: 'orbit501', action: 'like' });
    first.unmount();

    fixture.model.publicGames.length = 0;
    renderShell(orbit, { signedIn: true });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Favorite (5)' }).getAttribute('aria-pressed')).toBe('true'));
    expect(favoriteRequests()).toHaveLength(1);
    expect(sessionStore.get('korvel_play_intent')).toBeNull();
  }, 20_000);

  it('signed in: two quick presses send one request and the answer sets the count', async () => {
    renderShell(orbit, { signedIn: true });
    await waitFor(() => expect(fixture.requests({ path: '/api/users/me/' }).length).toBeGreaterThan(0));
    const button = await screen.findByRole('button', { name: 'Favorite (4)' });
    await act(async () => {
      fireEvent.click(button);
      fireEvent.click(button);
    });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Favorite (5)' }).getAttribute('aria-pressed')).toBe('true'));
    expect(favoriteRequests()).toHaveLength(1);
  });

  it("a failed toggle puts the record's state back", async () => {
    server.use(
      http.post(`${API_ORIGIN}/api/games/:id/favorite/`, () => HttpResponse.json({ detail: 'no' }, { status: 500 }), { once: true }),
    );
    renderShell({ ...orbit, is_favorited: true, favorite_count: 1 }, { signedIn: true });
    await waitFor(() => expect(fixture.requests({ path: '/api/users/me/' }).length).toBeGreaterThan(0));
    fireEvent.click(await screen.findByRole('button', { name: 'Favorite (1)' }));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Favorite' }).getAttribute('aria-pressed')).toBe('false'));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Favorite (1)' }).getAttribute('aria-pressed')).toBe('true'));
  });

  it('a follow wish left signed out is carried out once signed in', async () => {
    rememberPlayIntent('orbit501', 'follow');
    renderShell(orbit, { signedIn: true });
    await waitFor(() => expect(fixture.model.playSocial.follows.has('1:bob')).toBe(true));
    expect(fixture.requests({ method: 'POST', path: '/api/games/users/bob/follow/' })).toHaveLength(1);
  });
});

describe('reporting a game', () => {
  it('sends the reason and the trimmed note (null when empty); a game without a public id cannot be reported', async () => {
    localStore.set('auth_token', SEED_KEY);
    fixture.model.publicGames.push({ ...orbit });
    await reportGame(orbit, 'broken', '  it freezes  ');
    await reportGame(orbit, 'spam', '   ');
    expect(fixture.model.playSocial.reports.map((r: { reason: string; details: string | null }) => [r.reason, r.details])).toEqual([
      ['broken', 'it freezes'],
      ['spam', null],
    ]);
    await expect(reportGame({ id: 9 }, 'other')).rejects.toThrow();
  });
});

describe('counts and switches', () => {
  it.each([
    [
      { liked: false, count: 4 },
      { liked: true, count: 5 },
    ],
    [
      { liked: true, count: 1 },
      { liked: false, count: 0 },
    ],
    [
      { liked: true, count: 0 },
      { liked: false, count: 0 },
    ],
  ])('flipping %j gives %j', (from, want) => {
    expect(flipFavorite(from)).toEqual(want);
  });

  it.each([
    [{ chat_enabled: true }, true, true],
    [{}, true, true],
    [{ chat_enabled: false }, true, false],
    [{ organization: { id: 3 } }, true, false],
    [{ public_id: null }, true, false],
    [{}, false, false],
  ])('chat for %j with the switch %s: %s', (over, on, want) => {
    expect(chatAvailable({ ...orbit, ...over }, on)).toBe(want);
  });

  it.each([
    [7, 3, 1, 7],
    [null, 3, 1, 3],
    [null, null, 1, 1],
    [null, null, null, 0],
    [null, Number.NaN, 2, 2],
  ])('playing now from live %s, polled %s, recorded %s: %s', (live, polled, recorded, want) => {
    expect(playingNowOf(live, polled, recorded)).toBe(want);
  });

  it('shows playing-now counts only from 2 up, and rail counts only when positive', () => {
    expect([0, 1, 2].map(showsPlayingNow)).toEqual([false, false, true]);
    expect([0, -1, null, 12, 1234, 1_250_000].map((n) => railCount(n, 'en'))).toEqual([null, null, null, '12', '1.2K', '1.3M']);
  });
});
