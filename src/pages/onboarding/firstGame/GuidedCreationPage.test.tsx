import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { SEED_KEY } from '../../../../web-tests/fixture-server/fixture.mjs';
import { AuthProvider } from '../../../auth/AuthProvider';
import { API_ORIGIN } from '../../../lib/config/buildSettings';
import { localStore } from '../../../lib/storage';
import { serveFixtureApi } from '../../../test/fixtureApi';
import GuidedCreationPage from './GuidedCreationPage';

vi.setConfig({ testTimeout: 20_000 });
const { fixture } = serveFixtureApi(API_ORIGIN);
afterEach(() => localStorage.clear());

describe('the guided first game with the plan chat on by default', () => {
  test('the bar reads "Continue"; a plan the server refuses leaves the typed text in the bar, where it was', async () => {
    localStore.set('auth_token', SEED_KEY);
    localStore.set('korvel_ab_overrides', JSON.stringify({ plan_chat_rail: 'rail' }));
    fixture.model.defaultUsage = { plan_chat_available: true, plan_chat_default: true };
    fixture.script({ method: 'POST', path: '/api/plans/', status: 500 });
    render(
      <QueryClientProvider client={new QueryClient()}>
        <AuthProvider>
          <MemoryRouter initialEntries={[{ pathname: '/onboarding/first-game', state: { prompt: 'a lighthouse keeper game' } }]}>
            <GuidedCreationPage />
          </MemoryRouter>
        </AuthProvider>
      </QueryClientProvider>,
    );
    fireEvent.click(await screen.findByRole('button', { name: "I'm ready" }));
    fireEvent.click(document.querySelector('[data-fork="idea"]')!);
    const bar = await screen.findByTestId('first-game-composer', {}, { timeout: 3000 });
    const text = bar.querySelector('textarea')!;
    // The hand-off from onboarding is the opening text; nothing of it is kept as a draft.
    expect(text.value).toBe('a lighthouse keeper game');
    fireEvent.change(text, { target: { value: 'a lighthouse keeper game at night' } });
    const send = screen.getByTestId('prompt-action');
    expect(send.textContent).toBe('Continue');
    fireEvent.click(send);
    await waitFor(() => expect(fixture.requests({ method: 'POST', path: '/api/plans/' })).toHaveLength(1));
    await waitFor(() => expect(text.value).toBe('a lighthouse keeper game at night'));
    expect(fixture.requests({ method: 'POST', path: '/api/plans/' })[0].body).toMatchObject({
      source: 'prompt',
      prompt: 'a lighthouse keeper game at night',
    });
    expect(Object.keys(localStorage).filter((k) => k.includes('draft'))).toEqual([]);
  });
});
