import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router-dom';
import { serveFixtureApi } from '../test/fixtureApi';
import { SEED_KEY } from '../../web-tests/fixture-server/fixture.mjs';
import { StudioGuard } from '../app/guards';
import { createApiClient } from '../lib/api/client';
import { API_ORIGIN, REST_BASE } from '../lib/config/buildSettings';
import { localStore, sessionStore } from '../lib/storage';
import OAuthCallbackPage from '../pages/OAuthCallbackPage';
import { applyPendingReferral, claimGuestSession, sendStoredAttribution, takePendingCompanyToken } from './afterSignIn';
import { AuthPromptModal } from './AuthPromptModal';
import { AuthProvider, useAuth } from './AuthProvider';
import type { AuthBridgeClient } from './bridgeClient';
import { markOAuthPending } from './returnPath';

vi.setConfig({ testTimeout: 20_000 });

const { fixture } = serveFixtureApi(API_ORIGIN);
beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  document.cookie = 'korvel_attribution=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/';
});

const quiet = { log() {}, warn() {}, error() {} };
const client = () => createApiClient({ baseURL: REST_BASE, apiOrigin: API_ORIGIN, storage: localStore, logger: quiet });
const posted = (path: string) => fixture.requests({ method: 'POST', path }).map((r) => r.body);
const touch = { path: '/play', utm_source: 'news', captured_at: '2026-12-01T00:00:00Z' };
const attributionCookie = (value: unknown) => `korvel_attribution=${encodeURIComponent(JSON.stringify(value))}`;

describe('calls after sign-in', () => {
  it('attribution is sent only when there is a touch, and a refusal is logged, not thrown', async () => {
    localStore.set('auth_token', SEED_KEY);
    const api = client();
    const warned: unknown[][] = [];
    const log = { warn: (...a: unknown[]) => warned.push(a) };
    await sendStoredAttribution(api, { first_touch: null, last_touch: null }, log);
    expect(posted('/api/users/me/attribution/')).toEqual([]);
    await sendStoredAttribution(api, { first_touch: touch, last_touch: touch }, log);
    expect(posted('/api/users/me/attribution/')).toEqual([{ first_touch: touch, last_touch: touch }]);
    fixture.script({ path: '/api/users/me/attribution/', status: 500 });
    await expect(sendStoredAttribution(api, { first_touch: touch, last_touch: null }, log)).resolves.toBeUndefined();
    expect(warned[0][0]).toBe('attachAttribution failed (non-fatal):');
  });

  it('a pending referral code is applied once; a refused one stays for a later try', async () => {
    localStore.set('auth_token', SEED_KEY);
    const api = client();
    const warned: unknown[][] = [];
    const log = { warn: (...a: unknown[]) => warned.push(a) };
    expect(await applyPendingReferral(api, localStore, log)).toBe(false);
    localStore.set('korvel_pending_referral', 'FRIEND_1');
    fixture.script({ path: '/api/users/apply-referral/', status: 503 });
    expect(await applyPendingReferral(api, localStore, log)).toBe(false);
    expect(localStore.get('korvel_pending_referral')).toBe('FRIEND_1');
    expect(warned[0][0]).toBe('applyReferral failed (non-fatal):');
    expect(await applyPendingReferral(api, localStore, log)).toBe(true);
    expect(localStore.get('korvel_pending_referral')).toBeNull();
    expect(posted('/api/users/apply-referral/').at(-1)).toEqual({ referral_code: 'FRIEND_1' });
  });

  it('the guest id is forgotten only after the claim succeeded', async () => {
    localStore.set('auth_token', SEED_KEY);
    const api = client();
    const forgotten: string[] = [];
    localStore.set('korvel_play_guest_device', 'guest-1');
    fixture.script({ path: '/api/play/guest-session/claim/', status: 500 });
    expect(await claimGuestSession(api, localStore, (id) => forgotten.push(id), quiet)).toBe(false);
    expect(localStore.get('korvel_play_guest_device')).toBe('guest-1');
    expect(await claimGuestSession(api, localStore, (id) => forgotten.push(id), quiet)).toBe(true);
    expect(localStore.get('korvel_play_guest_device')).toBeNull();
    expect(forgotten).toEqual(['guest-1']);
    expect(posted('/api/play/guest-session/claim/')).toEqual([{ device_id: 'guest-1' }, { device_id: 'guest-1' }]);
  });

  it.each([
    { name: 'fresh', value: { token: 'tok', at: 1_000 }, now: 1_000 + 60_000, want: 'tok' },
    { name: 'older than a day', value: { token: 'tok', at: 1_000 }, now: 1_000 + 86_400_001, want: null },
    { name: 'from the future', value: { token: 'tok', at: 5_000 }, now: 1_000, want: null },
    { name: 'without a token', value: { at: 1_000 }, now: 1_000, want: null },
    { name: 'not JSON', value: '{', now: 1_000, want: null },
  ])('pending organization invite: $name is taken once', ({ value, now, want }) => {
    localStorage.setItem('korvel_pending_company_invite', typeof value === 'string' ? value : JSON.stringify(value));
    expect(takePendingCompanyToken('invite', localStore, now)).toBe(want);
    expect(localStorage.getItem('korvel_pending_company_invite')).toBeNull();
    expect(takePendingCompanyToken('invite', localStore, now)).toBeNull();
  });
});

function fakeBridge() {
  const calls: string[] = [];
  const bridge: AuthBridgeClient = {
    setToken: (token) => calls.push(`set-token:${token}`),
    clearToken: () => calls.push('clear-token'),
    forgetGuest: (id) => calls.push(`forget-guest:${id}`),
  };
  return { bridge, calls };
}

let where = '';
function Where() {
  const location = useLocation();
  where = location.pathname;
  (window as { __routerState?: unknown }).__routerState = location.state;
  return null;
}

let auth: ReturnType<typeof useAuth>;
function AuthProbe() {
  auth = useAuth();
  return null;
}

function renderApp(ui: React.ReactElement, { path = '/', bridge = null as AuthBridgeClient | null } = {}) {
  const api = client();
  return render(
    <QueryClientProvider client={new QueryClient()}>
      <AuthProvider api={api} storage={localStore} bridge={bridge}>
        <MemoryRouter initialEntries={[path]}>
          <Where />
          <AuthProbe />
          {ui}
        </MemoryRouter>
      </AuthProvider>
    </QueryClientProvider>,
  );
}

describe('the session follows the user', () => {
  it('a new user hands the key to the bridge and claims guest play; a sign-out clears the bridge', async () => {
    localStore.set('auth_token', SEED_KEY);
    localStore.set('korvel_play_guest_device', 'guest-7');
    const { bridge, calls } = fakeBridge();
    renderApp(<div />, { bridge });
    await waitFor(() => expect(calls).toEqual([`set-token:${SEED_KEY}`, 'forget-guest:guest-7']));
    expect(localStore.get('korvel_play_guest_device')).toBeNull();
    await act(() => auth.logout());
    expect(calls.at(-1)).toBe('clear-token');
  });

  it('a session the server ended keeps the bridge key (it may come back)', async () => {
    localStore.set('auth_token', SEED_KEY);
    const { bridge, calls } = fakeBridge();
    renderApp(<div />, { bridge });
    await waitFor(() => expect(auth.user?.id).toBe(1));
    fixture.model.keys.delete(SEED_KEY);
    await act(() => auth.session.refused());
    expect(auth.sessionEndedFor).toBe(1);
    expect(calls).toEqual([`set-token:${SEED_KEY}`]);
  });

  it('registration sends the stored attribution with the form', async () => {
    document.cookie = attributionCookie({ first_touch: touch, last_touch: touch });
    renderApp(<div />);
    await act(async () => {
      await auth.register('newbie', 'newbie@example.test', 'long enough', 'long enough', 'REF');
    });
    expect(fixture.model.registrations[0]).toMatchObject({ referral_code: 'REF', attribution: { first_touch: touch, last_touch: touch } });
  });
});

describe('the sign-in dialog', () => {
  function Opener(props: Partial<React.ComponentProps<typeof AuthPromptModal>>) {
    const [open, setOpen] = useState(true);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          open
        </button>
        <AuthPromptModal open={open} onClose={() => setOpen(false)} {...props} />
      </>
    );
  }

  async function signInThroughDialog() {
    fireEvent.click(await screen.findByRole('button', { name: 'Log in here' }));
    fireEvent.change(screen.getByPlaceholderText('Enter username or email'), { target: { value: 'ada' } });
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'correct horse' } });
    fireEvent.click(screen.getByRole('button', { name: 'Sign In' }));
  }

  it('opens in sign-up mode with the prompt, reports the opening, and after sign-in starts the game', async () => {
    const tracked: [string, unknown][] = [];
    (window as { mixpanel?: unknown }).mixpanel = { track: (name: string, props: unknown) => tracked.push([name, props]) };
    sessionStore.set('drevik_pending_prompt', 'a frog that jumps');
    sessionStore.set('drevik_pending_run_mode', 'plan');
    renderApp(<Opener pendingPrompt="a frog that jumps" pendingImage="/img/style.png" />);
    const dialog = await screen.findByRole('dialog', { name: 'Sign in' });
    await waitFor(() => expect(document.activeElement).toBe(screen.getByPlaceholderText('Enter your email here')));
    expect(dialog.textContent).toContain('Welcome to Korvel');
    expect(dialog.textContent).toContain('“a frog that jumps”');
    expect(tracked).toContainEqual(['Auth Modal Opened', { context: 'prompt' }]);
    await signInThroughDialog();
    await waitFor(() => expect(where).toBe('/create'));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect((window as { __routerState?: unknown }).__routerState).toEqual({
      prompt: 'a frog that jumps',
      styleImageSrc: '/img/style.png',
      runMode: 'plan',
    });
    expect(sessionStore.get('drevik_pending_prompt')).toBeNull();
    delete (window as { mixpanel?: unknown }).mixpanel;
  });

  it.each([
    { name: 'a callback', props: { onSignedIn: vi.fn() }, path: '/play/5' },
    { name: 'return-here', props: { returnHere: true }, path: '/play/5' },
    { name: 'nothing pending', props: {}, path: '/home' },
  ])('after sign-in with $name it goes to $path', async ({ props, path }) => {
    renderApp(<Opener {...props} />, { path: '/play/5' });
    await signInThroughDialog();
    await waitFor(() => expect(auth.user?.username).toBe('ada'));
    await waitFor(() => expect(where).toBe(path));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    if ('onSignedIn' in props) expect(props.onSignedIn).toHaveBeenCalledTimes(1);
  });

  it('Escape closes the dialog and a sign-up pending verification goes to check e-mail', async () => {
    renderApp(<Opener />);
    await screen.findByRole('dialog');
    fireEvent.keyDown(document.activeElement ?? document, { key: 'Escape' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    fireEvent.click(screen.getByRole('button', { name: 'open' }));
    fireEvent.change(await screen.findByPlaceholderText('Enter your email here'), { target: { value: 'new@example.test' } });
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    fireEvent.change(screen.getByPlaceholderText('Choose a username'), { target: { value: 'fresh_one' } });
    fireEvent.change(screen.getByPlaceholderText('Create a password (min 8 chars)'), { target: { value: 'long enough' } });
    fireEvent.change(screen.getByPlaceholderText('Confirm your password'), { target: { value: 'long enough' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create Account' }));
    await waitFor(() => expect(where).toBe('/check-email'));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });
});

describe('the studio after the server ended the session', () => {
  let mounts = 0;
  function Studio() {
    const [draft, setDraft] = useState('');
    useEffect(() => {
      mounts++;
    }, []);
    return <input aria-label="draft" value={draft} onChange={(e) => setDraft(e.target.value)} />;
  }

  it('stays mounted under the sign-in dialog, and signing in again keeps what was typed', async () => {
    mounts = 0;
    localStore.set('auth_token', SEED_KEY);
    renderApp(
      <Routes>
        <Route
          path="/studio/:gameId"
          element={
            <StudioGuard>
              <Studio />
            </StudioGuard>
          }
        />
        <Route path="*" element={null} />
      </Routes>,
      { path: '/studio/42' },
    );
    fireEvent.change(await screen.findByLabelText('draft'), { target: { value: 'half a thought' } });
    fixture.model.keys.delete(SEED_KEY);
    await act(() => auth.session.refused());
    const dialog = await screen.findByRole('dialog', { name: 'Sign in' });
    expect(dialog.textContent).toContain('You were signed out. Sign in again to pick up where you left off.');
    expect((dialog.closest('[data-overlay-id]') as HTMLElement).style.zIndex).toBe('1300');
    expect(dialog.textContent).toContain('Welcome back.');
    fireEvent.change(screen.getByPlaceholderText('Enter username or email'), { target: { value: 'ada' } });
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'correct horse' } });
    fireEvent.click(screen.getByRole('button', { name: 'Sign In' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(where).toBe('/studio/42');
    expect((screen.getByLabelText('draft') as HTMLInputElement).value).toBe('half a thought');
    expect(mounts).toBe(1);
  });

  it('closing the dialog without signing in leaves the studio for the game page', async () => {
    localStore.set('auth_token', SEED_KEY);
    renderApp(
      <Routes>
        <Route path="/studio/:gameId" element={<StudioGuard>studio</StudioGuard>} />
        <Route path="*" element={null} />
      </Routes>,
      { path: '/studio/42' },
    );
    await screen.findByText('studio');
    fixture.model.keys.delete(SEED_KEY);
    await act(() => auth.session.refused());
    fireEvent.click(await screen.findByRole('button', { name: 'Close' }));
    await waitFor(() => expect(where).toBe('/play/42'));
  });
});

describe('the provider sign-in return', () => {
  const callback = (query: string) =>
    renderApp(
      <Routes>
        <Route path="/oauth-callback" element={<OAuthCallbackPage />} />
        <Route path="*" element={null} />
      </Routes>,
      { path: `/oauth-callback?${query}` },
    );

  it.each([
    {
      name: 'a pending organization invite comes first',
      query: 'new=true',
      local: { korvel_pending_company_invite: JSON.stringify({ token: 'inv/1', at: Date.now() }) },
      session: {},
      to: '/company-invite/inv%2F1',
    },
    {
      name: 'a new account goes to onboarding',
      query: 'new=true&provider=discord',
      local: {},
      session: {},
      to: '/onboarding',
    },
    {
      name: 'a returning account with a pending share opens it',
      query: '',
      local: { korvel_pending_company_share: JSON.stringify({ token: 'abc', at: Date.now() }) },
      session: {},
      to: '/play/abc',
    },
    {
      name: 'a returning account with a pending prompt creates the game',
      query: '',
      local: {},
      session: { drevik_pending_prompt: 'racing snails' },
      to: '/create',
    },
    { name: 'a returning account goes home', query: '', local: {}, session: {}, to: '/home' },
  ])('$name', async ({ query, local, session, to }) => {
    fixture.model.users[0].has_seen_welcome = true;
    const key = fixture.model.issueKey(1);
    for (const [k, v] of Object.entries(local)) localStorage.setItem(k, v);
    for (const [k, v] of Object.entries(session)) sessionStorage.setItem(k, v);
    markOAuthPending();
    callback(`token=${key}&${query}`);
    await waitFor(() => expect(where).toBe(to));
    expect(localStore.get('auth_token')).toBe(key);
  });

  it('a new account sends the attribution and applies the referral before going on', async () => {
    document.cookie = attributionCookie({ first_touch: touch, last_touch: null });
    localStore.set('korvel_pending_referral', 'PAL');
    const key = fixture.model.issueKey(1);
    markOAuthPending();
    callback(`token=${key}&new=true`);
    await waitFor(() => expect(where).toBe('/onboarding'));
    expect(posted('/api/users/me/attribution/')).toEqual([{ first_touch: touch, last_touch: null }]);
    expect(posted('/api/users/apply-referral/')).toEqual([{ referral_code: 'PAL' }]);
    expect(localStore.get('korvel_pending_referral')).toBeNull();
  });

  it('a failed user fetch removes the key and says so', async () => {
    const key = fixture.model.issueKey(1);
    markOAuthPending();
    fixture.script({ method: 'GET', path: '/api/users/me/', status: 500, times: 0 });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    callback(`token=${key}`);
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'Failed to complete login. Please try again.');
    expect(localStore.get('auth_token')).toBeNull();
    expect(errors.mock.calls.some((c) => c[0] === 'Failed to fetch user after OAuth:')).toBe(true);
    errors.mockRestore();
  });
});
