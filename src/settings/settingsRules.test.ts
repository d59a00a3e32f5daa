import {
  canSaveUsername,
  companyNameProblem,
  deleteConfirmed,
  inviteDomainProblem,
  inviteEmailProblem,
  passwordProblem,
  usernameCheckable,
} from './validation';
import { checkUsername, UsernameRefusedError } from './accountApi';
import { cellState, digestState, mergePrefs, readPrefs } from './notificationPrefs';
import { withoutPathTokens } from '../lib/api/client';
import { searchSettings, SEARCH_LIMIT, type SearchEntry } from './settingsSearch';
import { SETTINGS_TEXTS } from './texts';

describe('username', () => {
  it.each([
    ['ad', 'ada', false],
    ['ada', 'ada', false],
    ['bob', 'ada', true],
    ['Bob', 'ada', false],
    ['bo b', 'ada', false],
    ['a'.repeat(30), 'ada', true],
    ['a'.repeat(31), 'ada', false],
    ['../x', 'ada', false],
    ['new_name_1', 'ada', true],
  ])('%j against %j is checked for availability: %s', (value, current, checked) => {
    expect(usernameCheckable(value, current)).toBe(checked);
  });

  it.each([
    [{ value: 'ada', current: 'ada', saving: false, available: null }, true],
    [{ value: 'ada', current: 'ada', saving: true, available: null }, false],
    [{ value: 'bob', current: 'ada', saving: false, available: true }, true],
    [{ value: 'bob', current: 'ada', saving: false, available: false }, false],
    [{ value: 'bob', current: 'ada', saving: false, available: null }, false],
    // two characters are never asked about, so they never become savable
    [{ value: 'bo', current: 'ada', saving: false, available: true }, false],
  ])('save enabled for %j: %s', (state, enabled) => {
    expect(canSaveUsername(state)).toBe(enabled);
  });

  it.each(['ab', 'Ada', 'a/b', 'a%2fb', '..', 'a b', 'ü_name'])('%j is refused before any request', async (name) => {
    await expect(checkUsername(name)).rejects.toBeInstanceOf(UsernameRefusedError);
  });
});

describe('passwords and deletion', () => {
  it.each([
    ['longenough', 'longenough', null],
    ['seven77', 'seven77', 'security.passwordTooShort'],
    ['eight888', 'eight888', null],
    ['longenough', 'longenougH', 'security.passwordsMismatch'],
    ['', '', 'security.passwordTooShort'],
  ])('%j / %j -> %s', (next, confirm, problem) => {
    expect(passwordProblem(next, confirm)).toBe(problem);
  });

  it.each([
    ['DELETE', true],
    ['  DELETE ', true],
    ['delete', false],
    ['DELETE!', false],
    ['', false],
  ])('typing %j confirms deletion: %s', (typed, ok) => {
    expect(deleteConfirmed(typed)).toBe(ok);
  });
});

describe('company forms', () => {
  it.each([
    ['Compiler Works', null],
    ['   ', 'members.nameEmpty'],
    ['x'.repeat(80), null],
    ['x'.repeat(81), 'members.nameTooLong'],
    [`  ${'x'.repeat(80)}  `, null],
  ])('company name %j -> %s', (name, problem) => {
    expect(companyNameProblem(name)).toBe(problem);
  });

  const domains = ['compiler.works', 'cw.test'];
  it.each([
    // [typed, domains, while typing, on sending]
    ['ada@compiler.works', domains, null, null],
    ['  Ada@Compiler.Works ', domains, null, null],
    ['ada@cw.test', domains, null, null],
    ['ada', domains, null, 'invite.badEmail'],
    ['ada@other.test', domains, 'invite.wrongDomain', 'invite.wrongDomain'],
    ['ada@compiler.works.evil.test', domains, 'invite.wrongDomain', 'invite.wrongDomain'],
    ['ada@notcompiler.works', domains, 'invite.wrongDomain', 'invite.wrongDomain'],
    ['ada@other.test', [], null, null],
    ['ada @x.test', [], null, 'invite.badEmail'],
    ['ada@@x.test', [], null, 'invite.badEmail'],
    ['ada@localhost', [], null, 'invite.badEmail'],
  ])('%j with %j: typing %s, sending %s', (typed, d, typing, sending) => {
    expect(inviteDomainProblem(typed, d)).toBe(typing);
    expect(inviteEmailProblem(typed, d)).toBe(sending);
  });
});

describe('notification preferences', () => {
  it('reads every missing flag as on', () => {
    const prefs = readPrefs({ email_enabled: false, categories: { ai: { push: false } } });
    expect(prefs.email_enabled).toBe(false);
    expect(prefs.push_enabled).toBe(true);
    expect(prefs.categories.ai).toEqual({ push: false, email: true });
    expect(prefs.categories.numbers).toEqual({ push: true, email: true });
    expect(readPrefs(null).weekly_summary).toBe(true);
  });

  it('merges a category change into the record without losing the other channel or groups', () => {
    const before = readPrefs({ categories: { chats: { email: false } } });
    const after = mergePrefs(before, { categories: { chats: { push: false } } });
    expect(after.categories.chats).toEqual({ push: false, email: false });
    expect(after.categories.ai).toEqual({ push: true, email: true });
    expect(before.categories.chats.push).toBe(true);
  });

  it.each([
    [{ email_enabled: false }, 'email', { checked: false, disabled: true }],
    [{ email_enabled: true, categories: { ai: { email: false } } }, 'email', { checked: false, disabled: false }],
    [{ push_enabled: false }, 'push', { checked: false, disabled: true }],
    [{}, 'push', { checked: true, disabled: false }],
  ] as const)('cell of %j on %s', (raw, channel, state) => {
    expect(cellState(readPrefs(raw), 'ai', channel)).toEqual(state);
  });

  it.each([
    [{}, { checked: true, disabled: false }],
    [{ analytics_digest: false }, { checked: false, disabled: false }],
    [{ email_enabled: false }, { checked: true, disabled: true }],
  ])('daily digest of %j', (raw, state) => {
    expect(digestState(readPrefs(raw))).toEqual(state);
  });
});

describe('tokens in logged addresses', () => {
  it.each([
    ['http://api.test/api/organizations/invites/s3cret-Tok/', 'http://api.test/api/organizations/invites/:token/'],
    ['http://api.test/api/organizations/invites/s3cret/accept/', 'http://api.test/api/organizations/invites/:token/accept/'],
    ['http://api.test/api/organizations/share/abc/join/', 'http://api.test/api/organizations/share/:token/join/'],
    ['http://api.test/api/organizations/current/invites/', 'http://api.test/api/organizations/current/invites/'],
    ['http://api.test/api/organizations/current/invites/12/resend/', 'http://api.test/api/organizations/current/invites/12/resend/'],
    ['/api/games/3/', '/api/games/3/'],
  ])('%s', (url, logged) => {
    expect(withoutPathTokens(url)).toBe(logged);
  });
});

describe('settings search', () => {
  const label = (e: SearchEntry) => SETTINGS_TEXTS[e.label].replace('{{mod}}', 'Ctrl');
  const ids = (query: string, org: { role: string } | null = null) => searchSettings(query, label, org).map((e) => e.id);
  it.each([
    ['', []],
    ['   ', []],
    ['PASSWORD', ['password']],
    ['  digest ', ['daily-digest']],
    ['godot', ['engine']],
    ['blocked', ['blocked']],
    ['zzz', []],
  ])('%j finds %j', (query, found) => {
    expect(ids(query)).toEqual(found);
  });

  it('gives at most six answers', () => {
    expect(ids('e').length).toBe(SEARCH_LIMIT);
  });

  it.each([
    [null, []],
    [{ role: 'member' }, ['company-members']],
    [{ role: 'admin' }, ['company-members', 'company-name', 'company-policies']],
  ])('company entries for %j', (org, found) => {
    expect(ids('company', org).filter((id) => id.startsWith('company-'))).toEqual(found);
  });
});
