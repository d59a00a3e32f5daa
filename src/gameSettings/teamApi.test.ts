import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { SEED_KEY } from '../../web-tests/fixture-server/fixture.mjs';
import { statusOf } from '../lib/api/errors';
import { API_ORIGIN } from '../lib/config/buildSettings';
import { localStore, StorageKey } from '../lib/storage';
import { serveFixtureApi } from '../test/fixtureApi';
import { acceptInvitation, acceptInviteLink, declineInvitation, fetchInvitation } from './teamApi';

const { fixture } = serveFixtureApi(API_ORIGIN);

beforeEach(() => localStore.set(StorageKey.authToken, SEED_KEY));
afterEach(() => localStore.remove(StorageKey.authToken));

const invitationRequests = () =>
  fixture.log.filter((r: { path: string }) => r.path.includes('/invitations/') || r.path.includes('/invite-links/'));

function invite(token: string, status = 'pending') {
  const invitation = { id: 1, email: 'ada@example.com', token, status, created_at: '', expires_at: '' };
  fixture.model.gameSettings.invitations.set(token, { gameId: 201, invitation });
  return invitation;
}

describe('invite tokens from the address', () => {
  it.each(['..', '../games/101', 'a/b', 'a%2F..', 'tok?x=1', 'tok#x', '', ' tok'])('%j is refused before any request', async (token) => {
    for (const call of [fetchInvitation, acceptInvitation, declineInvitation, acceptInviteLink]) {
      const failure = await call(token).catch((e: unknown) => e);
      expect(statusOf(failure)).toBe(404);
    }
    expect(invitationRequests()).toEqual([]);
  });

  it('a plain token reaches its invitation and accepting it joins the game', async () => {
    const invitation = invite('tok-7');
    await expect(fetchInvitation('tok-7')).resolves.toMatchObject({ game_name: 'Loop Lab', status: 'pending' });
    await expect(acceptInvitation('tok-7')).resolves.toEqual({ game_id: 201 });
    expect(invitation.status).toBe('accepted');
    expect(invitationRequests().map((r: { method: string; path: string }) => `${r.method} ${r.path}`)).toEqual([
      'GET /api/games/invitations/tok-7/',
      'POST /api/games/invitations/tok-7/accept/',
    ]);
  });

  it.each([
    ['an unknown token', 'tok-none', 404],
    ['an invitation already answered', 'tok-done', 400],
  ])('accepting %s fails with the server words', async (_, token, status) => {
    invite('tok-done', 'declined');
    const failure = await acceptInvitation(token).catch((e: unknown) => e);
    expect(statusOf(failure)).toBe(status);
  });
});
