import { act, fireEvent, render, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router-dom';
import { describe, expect, it } from 'vitest';
import { AuthProvider } from '../auth/AuthProvider';
import { createApiClient } from '../lib/api/client';
import { API_ORIGIN } from '../lib/config/buildSettings';
import { createSafeStorage } from '../lib/storage/safeStorage';
import { MemoryStorage } from '../test/memoryStorage';
import { serveFixtureApi } from '../test/fixtureApi';
import PlayerShell from './PlayerShell';
import type { PublicGame } from './publicGame';

// The API the player's own requests (switches, counts) reach as well.
const ORIGIN = API_ORIGIN;
serveFixtureApi(ORIGIN);

function renderShell(game: PublicGame, surface: 'preview' | 'studio' = 'preview') {
  const storage = createSafeStorage(() => new MemoryStorage());
  const quiet = { log() {}, warn() {}, error() {} };
  const api = createApiClient({ baseURL: `${ORIGIN}/api`, apiOrigin: ORIGIN, storage, logger: quiet });
  return render(
    <QueryClientProvider client={new QueryClient()}>
      <AuthProvider api={api} storage={storage}>
        <MemoryRouter initialEntries={['/play/p1?level=3']}>
          <PlayerShell game={game} surface={surface} />
        </MemoryRouter>
      </AuthProvider>
    </QueryClientProvider>,
  );
}

const base: PublicGame = { id: 1, public_id: 'p1', name: 'Orbit' };

describe('player shell states', () => {
  it.each([
    ['an empty download URL with an engine name', { download_url: '', engine_game_name: 'orbit' }],
    ['a script address', { download_url: 'javascript:alert(1)' }],
    ['a data address', { download_url: 'data:text/html,hi' }],
  ])('%s shows the not-ready screen and no frame', async (_n, over) => {
    renderShell({ ...base, ...over });
    expect(await screen.findByText('This game is still being built')).toBeTruthy();
    expect(document.querySelector('iframe')).toBeNull();
  });

  it('a desktop game shows its panel instead of a frame', async () => {
    renderShell({ ...base, platform_tier: 'desktop', download_url: 'https://play.example/g/' });
    expect(await screen.findByText('Orbit is a desktop game')).toBeTruthy();
    expect(document.querySelector('iframe')).toBeNull();
  });

  it('the veil covers the frame until it loads; a failure offers "Try again", which mounts a new frame', async () => {
    renderShell({ ...base, download_url: 'https://play.example/g/' });
    const frame = document.querySelector('iframe')!;
    expect(frame.getAttribute('src')).toBe('https://play.example/g/index.html');
    expect(frame.getAttribute('sandbox')).toContain('allow-popups-to-escape-sandbox');
    expect(frame.getAttribute('allow')).toContain('gyroscope');
    expect(screen.getByText('Loading Orbit')).toBeTruthy();
    act(() => {
      fireEvent.load(frame);
    });
    expect(screen.queryByText('Loading Orbit')).toBeNull();
    act(() => {
      fireEvent.error(frame);
    });
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.queryByText("This game didn't load")).toBeNull();
    expect(screen.getByText('Loading Orbit')).toBeTruthy();
    expect(document.querySelector('iframe')).not.toBe(frame);
  });

  it('on preview the page query is not added; Escape closes an open panel first', async () => {
    renderShell({ ...base, download_url: 'https://play.example/g/' });
    expect(document.querySelector('iframe')!.getAttribute('src')).toBe('https://play.example/g/index.html');
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(screen.getByRole('dialog', { name: 'Settings' })).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Settings' })).toBeNull();
  });
});
