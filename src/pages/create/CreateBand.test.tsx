import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router-dom';
import { describe, expect, test } from 'vitest';
import { SEED_KEY } from '../../../web-tests/fixture-server/fixture.mjs';
import { AuthProvider } from '../../auth/AuthProvider';
import { createApiClient } from '../../lib/api/client';
import { createSafeStorage } from '../../lib/storage/safeStorage';
import { MemoryStorage } from '../../test/memoryStorage';
import { serveFixtureApi } from '../../test/fixtureApi';
import { CreateBand } from './CreateBand';
import { createBandState } from './exploreHandoff';
import { NewGameComposer } from './NewGameComposer';

const ORIGIN = 'http://127.0.0.1:9';
serveFixtureApi(ORIGIN);

describe("the create band's hand-off", () => {
  test.each([
    [
      'the prompt is trimmed; a build goes as it is',
      '  a neon racer \n',
      { runMode: 'agent', styleRefs: [], assetIds: [] },
      { prompt: 'a neon racer', runMode: 'agent', planFirst: false, styleRefs: [], assetIds: [] },
    ],
    [
      'plan mode plans first; references, assets and tier go beside it',
      'a farm',
      { runMode: 'plan', styleRefs: ['https://cdn.example/s.webp'], omniRef: 'https://cdn.example/o.webp', assetIds: [4], tier: 'pro' },
      {
        prompt: 'a farm',
        runMode: 'plan',
        planFirst: true,
        styleRefs: ['https://cdn.example/s.webp'],
        omniRef: 'https://cdn.example/o.webp',
        assetIds: [4],
        tier: 'pro',
      },
    ],
  ])('%s', (_name, text, options, want) => expect(createBandState(text, options)).toEqual(want));
});

function signedInApi() {
  const storage = createSafeStorage(() => new MemoryStorage());
  storage.set('auth_token', SEED_KEY);
  return {
    storage,
    api: createApiClient({ baseURL: `${ORIGIN}/api`, apiOrigin: ORIGIN, storage, logger: { log() {}, warn() {}, error() {} } }),
  };
}

/** Renders the create home as the band leaves it; answers the states the studio was opened with. */
function renderCreateHome(band: unknown): unknown[] {
  const { api, storage } = signedInApi();
  const studio: unknown[] = [];
  function Studio() {
    studio.push(useLocation().state);
    return null;
  }
  render(
    <QueryClientProvider client={new QueryClient()}>
      <AuthProvider api={api} storage={storage}>
        <MemoryRouter initialEntries={[{ pathname: '/create', state: band }]}>
          <Routes>
            <Route path="/create" element={<NewGameComposer readHandoff />} />
            <Route path="/studio" element={<Studio />} />
          </Routes>
        </MemoryRouter>
      </AuthProvider>
    </QueryClientProvider>,
  );
  return studio;
}

describe("the create home takes in the band's uploads", () => {
  const band = createBandState('a lighthouse keeper game', {
    runMode: 'agent',
    styleRefs: ['https://cdn.test/look.webp'],
    omniRef: 'https://cdn.test/hero.webp',
    assetIds: [41, 42],
  });
  test.each([
    [
      'all of them go with the send',
      () => {},
      { styleReferenceUrls: ['https://cdn.test/look.webp'], omniReferenceUrl: 'https://cdn.test/hero.webp', assetIds: [41, 42] },
    ],
    [
      'a removed one stays behind',
      () => {
        fireEvent.click(within(screen.getByTestId('handed-omni')).getByRole('button'));
        fireEvent.click(within(screen.getAllByTestId('handed-asset')[0]).getByRole('button'));
      },
      { styleReferenceUrls: ['https://cdn.test/look.webp'], assetIds: [42] },
    ],
  ])('%s', async (_name, act, sent) => {
    const studio = renderCreateHome(band);
    expect(await screen.findAllByTestId('handed-style')).toHaveLength(1);
    expect(screen.getAllByTestId('handed-asset')).toHaveLength(2);
    act();
    fireEvent.click(await screen.findByTestId('new-game-submit'));
    await waitFor(() => expect(studio).toHaveLength(1));
    expect(studio[0]).toEqual({ prompt: 'a lighthouse keeper game', planFirst: false, runMode: 'agent', ...sent });
  });
});

describe("the create home's keys", () => {
  test('an Enter that ends an input method composition keeps the prompt; a plain Enter sends it', async () => {
    const studio = renderCreateHome(createBandState('a tide pool game', { runMode: 'agent', styleRefs: [], assetIds: [] }));
    const area = await screen.findByTestId('new-game-prompt');
    await waitFor(() => expect(area).toHaveProperty('value', 'a tide pool game'));
    fireEvent.keyDown(area, { key: 'Enter', keyCode: 229 });
    fireEvent.keyDown(area, { key: 'Enter', shiftKey: true });
    await new Promise((r) => setTimeout(r, 50));
    expect(studio).toHaveLength(0);
    fireEvent.keyDown(area, { key: 'Enter', keyCode: 13 });
    await waitFor(() => expect(studio).toHaveLength(1));
  });
});

describe('the create band on an occasion page', () => {
  test('its send opens the create home with the prompt and options as state, and the create home takes them', async () => {
    const { api, storage } = signedInApi();
    const seen: unknown[] = [];
    function CreateHome() {
      seen.push(useLocation().state);
      return <NewGameComposer readHandoff />;
    }
    render(
      <QueryClientProvider client={new QueryClient()}>
        <AuthProvider api={api} storage={storage}>
          <MemoryRouter initialEntries={['/play/games-to-play-when-bored']}>
            <Routes>
              <Route path="/play/:slug" element={<CreateBand />} />
              <Route path="/create" element={<CreateHome />} />
            </Routes>
          </MemoryRouter>
        </AuthProvider>
      </QueryClientProvider>,
    );
    const band = await screen.findByTestId('create-band');
    fireEvent.change(band.querySelector('textarea')!, { target: { value: '  a lighthouse keeper game  ' } });
    fireEvent.change(screen.getByTestId('run-mode'), { target: { value: 'plan' } });
    fireEvent.click(await screen.findByTestId('new-game-submit'));
    await waitFor(() => expect(seen.length).toBeGreaterThan(0));
    expect(seen[0]).toEqual({ prompt: 'a lighthouse keeper game', runMode: 'plan', planFirst: true, styleRefs: [], assetIds: [] });
    // The create home's composer reads the hand-off: the prompt in its box, the plan mode picked.
    await waitFor(() => expect((screen.getByTestId('new-game-prompt') as HTMLTextAreaElement).value).toBe('a lighthouse keeper game'));
    expect((screen.getByTestId('run-mode') as HTMLSelectElement).value).toBe('plan');
    expect(screen.queryByTestId('create-band')).toBeNull();
  });
});
