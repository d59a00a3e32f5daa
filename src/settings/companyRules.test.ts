import { MemoryStorage } from '../test/memoryStorage';
import { createSafeStorage, StorageKey } from '../lib/storage';
import { takePendingCompanyToken } from '../auth/afterSignIn';
import {
  auditActor,
  auditIcon,
  companyGuardDecision,
  isOnlyOwner,
  roleChoices,
  sortMembers,
  transferCandidates,
  type Member,
} from './companyRoles';
import { acceptFailure, acceptTarget, inviteView, type InviteLoad } from './inviteView';
import { forgetPendingInvite, rememberPendingInvite, validInviteToken } from './inviteToken';
import { fetchInvite } from './companyApi';
import { activeSettingsItem, settingsItems } from '../shell/SettingsSectionLayout';

describe('company guard', () => {
  it.each([
    [null, false, '/settings/account'],
    [null, true, '/settings/account'],
    [{ role: 'owner' }, true, 'render'],
    [{ role: 'admin' }, true, 'render'],
    [{ role: 'member' }, true, '/settings/company'],
    [{ role: 'viewer' }, true, '/settings/company'],
    [{ role: 'something-new' }, true, '/settings/company'],
    [{ role: 'member' }, false, 'render'],
    [{ role: 'viewer' }, false, 'render'],
  ])('%j on an admin-only page %s -> %s', (org, adminOnly, decision) => {
    expect(companyGuardDecision(org, adminOnly)).toBe(decision);
  });
});

describe('role choices', () => {
  it.each([
    ['owner', 'owner', false, ['owner', 'admin', 'member', 'viewer']],
    ['owner', 'member', false, ['owner', 'admin', 'member', 'viewer']],
    ['owner', 'owner', true, null],
    ['admin', 'owner', false, null],
    ['admin', 'member', false, ['admin', 'member', 'viewer']],
    ['admin', 'admin', false, ['admin', 'member', 'viewer']],
    ['admin', 'admin', true, null],
    ['member', 'viewer', false, null],
    ['viewer', 'member', false, null],
  ])('a %s facing a %s (own row %s) may choose %j', (viewer, role, self, choices) => {
    expect(roleChoices(viewer, { role, self })).toEqual(choices);
  });
});

const member = (id: number, role: string, name: string, status = 'active'): Member => ({
  id,
  role,
  status,
  games_count: 0,
  user: { id: id + 100, username: name.toLowerCase(), name },
});

describe('members list', () => {
  const list = [
    member(1, 'viewer', 'Zed'),
    member(2, 'member', 'Bea'),
    member(3, 'owner', 'Ann'),
    member(4, 'member', 'Abe'),
    member(5, 'admin', 'Cy', 'invited'),
  ];

  it('puts the viewer first, then role order, then name', () => {
    expect(sortMembers(list, 4).map((m) => m.id)).toEqual([4, 3, 5, 2, 1]);
    expect(sortMembers(list, null).map((m) => m.id)).toEqual([3, 5, 4, 2, 1]);
  });

  it('offers the other active members for the removed one’s games', () => {
    expect(transferCandidates(list, 2).map((m) => m.id)).toEqual([1, 3, 4]);
  });

  it.each([
    [3, true],
    [4, false],
  ])('membership %i is the only owner: %s', (me, only) => {
    expect(isOnlyOwner(list, me)).toBe(only);
    expect(isOnlyOwner([...list, member(9, 'owner', 'Otto')], me)).toBe(false);
  });
});

describe('audit entries', () => {
  it.each([
    [{ action: 'member.role_changed' }, 'member'],
    [{ action: 'invite.sent' }, 'invite'],
    [{ action: 'policy.updated' }, 'policy'],
    [{ action: 'game.transferred' }, 'game'],
    [{ action: 'organization.renamed' }, 'organization'],
    [{ action: 'staff.opened' }, 'staff'],
    [{ action: 'billing.changed' }, 'other'],
    [{ action: 'game.opened', actor_is_staff: true }, 'staff'],
  ])('%j has the %s icon', (entry, icon) => {
    expect(auditIcon(entry)).toBe(icon);
  });

  it.each([
    [{ actor: { name: 'Ann', username: 'ann' } }, { kind: 'person', name: 'Ann' }],
    [{ actor: { name: '', username: 'ann' } }, { kind: 'person', name: 'ann' }],
    [{ actor: null }, { kind: 'system' }],
    [{ actor: { name: 'Eve' }, actor_is_staff: true }, { kind: 'staff' }],
  ])('%j is shown as %j', (entry, actor) => {
    expect(auditActor(entry)).toEqual(actor);
  });
});

describe('invite tokens', () => {
  it.each([
    ['abc123', 'abc123'],
    ['a.b_c-d~e', 'a.b_c-d~e'],
    ['..', null],
    ['.', null],
    ['a/b', null],
    ['a%2Fb', null],
    ['a b', null],
    ['', null],
    [undefined, null],
    ['x'.repeat(513), null],
  ])('%j from the address -> %j', (raw, token) => {
    expect(validInviteToken(raw)).toBe(token);
  });

  it.each(['..', 'a/b', '%2e%2e', 'a?x=1'])('%j never becomes a request', async (token) => {
    await expect(fetchInvite(token)).rejects.toMatchObject({ code: 'ERR_BAD_PATH' });
  });

  const storage = () => {
    const backing = new MemoryStorage();
    return createSafeStorage(() => backing);
  };
  it.each([
    [0, 'tok'],
    [24 * 60 * 60 * 1000, 'tok'],
    [24 * 60 * 60 * 1000 + 1, null],
    [-1, null],
  ])('a remembered invite taken %i ms later -> %j, and only once', (age, token) => {
    const s = storage();
    expect(rememberPendingInvite('tok', s, 1_000_000)).toBe(true);
    expect(takePendingCompanyToken('invite', s, 1_000_000 + age)).toBe(token);
    expect(takePendingCompanyToken('invite', s, 1_000_000)).toBeNull();
  });

  it('never remembers a malformed token, and forgets on request', () => {
    const s = storage();
    expect(rememberPendingInvite('../x', s)).toBe(false);
    expect(s.get(StorageKey.pendingCompanyInvite)).toBeNull();
    rememberPendingInvite('tok', s);
    forgetPendingInvite(s);
    expect(takePendingCompanyToken('invite', s)).toBeNull();
  });
});

describe('invite page', () => {
  const invite = (status = 'pending') => ({
    organization: { name: 'Compiler Works', slug: 'compiler-works' },
    email: 'ada@example.test',
    role: 'member',
    status,
  });
  const loaded = (status?: string): InviteLoad => ({ state: 'loaded', invite: invite(status) });
  it.each([
    [{ tokenValid: false, load: { state: 'loading' }, signedIn: true, myOrgSlug: null }, { kind: 'invalid' }],
    [{ tokenValid: true, load: { state: 'loading' }, signedIn: true, myOrgSlug: null }, { kind: 'loading' }],
    [{ tokenValid: true, load: { state: 'failed', status: 404, code: null }, signedIn: true, myOrgSlug: null }, { kind: 'invalid' }],
    [{ tokenValid: true, load: { state: 'failed', status: 500, code: null }, signedIn: false, myOrgSlug: null }, { kind: 'loadFailed' }],
    [
      { tokenValid: true, load: { state: 'failed', status: undefined, code: null }, signedIn: true, myOrgSlug: null },
      { kind: 'loadFailed' },
    ],
    [
      { tokenValid: true, load: { state: 'failed', status: 410, code: 'invite_expired' }, signedIn: true, myOrgSlug: null },
      { kind: 'status', status: 'expired' },
    ],
    [{ tokenValid: true, load: loaded(), signedIn: true, myOrgSlug: 'compiler-works' }, { kind: 'alreadyIn' }],
    [{ tokenValid: true, load: loaded('expired'), signedIn: true, myOrgSlug: 'compiler-works' }, { kind: 'alreadyIn' }],
    [
      { tokenValid: true, load: loaded('revoked'), signedIn: true, myOrgSlug: null },
      { kind: 'status', status: 'revoked' },
    ],
    [
      { tokenValid: true, load: loaded('accepted'), signedIn: false, myOrgSlug: null },
      { kind: 'status', status: 'used' },
    ],
    [{ tokenValid: true, load: loaded(), signedIn: false, myOrgSlug: null }, { kind: 'signedOut' }],
    [{ tokenValid: true, load: loaded(), signedIn: true, myOrgSlug: 'other-co' }, { kind: 'join' }],
    [{ tokenValid: true, load: loaded(), signedIn: true, myOrgSlug: null }, { kind: 'join' }],
  ] as const)('%j -> %j', (state, view) => {
    expect(inviteView(state as Parameters<typeof inviteView>[0])).toEqual(view);
  });

  it.each([
    ['invite_email_mismatch', { kind: 'mismatch' }],
    ['invite_expired', { kind: 'status', status: 'expired' }],
    ['invite_revoked', { kind: 'status', status: 'revoked' }],
    ['member_of_other_organization', { kind: 'otherCompany' }],
    ['server_error', { kind: 'generic' }],
    [null, { kind: 'generic' }],
  ])('accept error %j -> %j', (code, failure) => {
    expect(acceptFailure(code)).toEqual(failure);
  });

  it.each([
    [{ landing_game: { public_id: 'abc' } }, '/play/abc'],
    [{ landing_game: { public_id: 'a/b' } }, '/play/a%2Fb'],
    [{ landing_game: null }, '/settings/company'],
    [{}, '/settings/company'],
  ])('accepted %j goes to %s', (answer, target) => {
    expect(acceptTarget(answer)).toBe(target);
  });
});

describe('settings navigation', () => {
  const paths = (org: { role: string } | null) => settingsItems(org).map((i) => i.path);
  it.each([
    [null, []],
    [{ role: 'viewer' }, ['/settings/company']],
    [{ role: 'member' }, ['/settings/company']],
    [{ role: 'admin' }, ['/settings/company', '/settings/company/policies', '/settings/company/audit']],
    [{ role: 'owner' }, ['/settings/company', '/settings/company/policies', '/settings/company/audit']],
  ])('company items for %j', (org, company) => {
    expect(paths(org).filter((p) => p.startsWith('/settings/company'))).toEqual(company);
    expect(paths(org)).toContain('/settings/account');
  });

  it.each([
    ['/settings/company', '/settings/company'],
    ['/settings/company/policies', '/settings/company/policies'],
    ['/settings/company/audit', '/settings/company/audit'],
    ['/settings/company/other', null],
    ['/settings/account', '/settings/account'],
    ['/settings/uploads/123', '/settings/uploads'],
    ['/settings', null],
  ])('%s marks %s', (path, active) => {
    expect(activeSettingsItem(path, settingsItems({ role: 'owner' }))?.path ?? null).toBe(active);
  });
});
