// Account and company settings in a real browser: saved changes survive a reload, a
// failed save keeps what was typed, an invite goes out and is accepted by the invited
// member, and a member who is not an administrator is kept out of the admin pages.
import assert from 'node:assert/strict';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { addMember } from './fixture-server/routes/companyModel.mjs';
import { waitFor, waitPath } from './harness/waits.mjs';

const WIDE = { viewport: { width: 1280, height: 900 } };
const signedInAs = (key) => ({ init: { fn: (k) => localStorage.setItem('auth_token', k), arg: key }, contextOptions: WIDE });
const switchNamed = (page, name) => page.getByRole('switch', { name, exact: true });

export default function settings(t) {
  t.test('the display name and a notification preference survive a reload; a failed save keeps the text', async (h) => {
    const { page } = await h.open('/settings/account', signedInAs(SEED_KEY));
    await page.getByRole('heading', { name: 'Account & Security' }).waitFor();

    // A failed save says why and keeps what was typed.
    h.fixture.script({ method: 'PATCH', path: '/api/users/me/', status: 400, body: { detail: 'Names cannot say that.' } });
    await page.getByRole('button', { name: 'Edit profile' }).click();
    const editor = page.getByRole('dialog', { name: 'Edit profile' });
    const nameField = editor.getByLabel('Name', { exact: true });
    await nameField.fill('Ada   Lovelace ');
    await editor.getByRole('button', { name: 'Save' }).click();
    await editor.getByRole('alert').filter({ hasText: 'Names cannot say that.' }).waitFor();
    assert.equal(await nameField.inputValue(), 'Ada   Lovelace ');

    await editor.getByRole('button', { name: 'Save' }).click();
    await page.getByTestId('profile-name').filter({ hasText: 'Ada Lovelace' }).waitFor();
    await h.screenshot(page, 'settings-account');
    assert.equal(h.fixture.model.users.find((u) => u.id === 1).display_name, 'Ada Lovelace');

    await page.goto(`${h.site.origin}/settings/notifications`);
    const weekly = switchNamed(page, 'Weekly summary');
    await weekly.waitFor();
    assert.equal(await weekly.getAttribute('aria-checked'), 'true');
    await weekly.click();
    await waitFor(() => h.fixture.model.account.prefs.get(1)?.weekly_summary === false, 'the weekly summary saved off');

    // With e-mail off, every e-mail cell and the daily digest are locked off.
    await switchNamed(page, 'Email notifications').click();
    await waitFor(async () => (await switchNamed(page, 'Daily digest').isDisabled()) === true, 'the digest locked');
    assert.equal(await switchNamed(page, 'From the AI · Email notifications').isDisabled(), true);
    assert.equal(await switchNamed(page, 'From the AI · Push notifications').isDisabled(), false);

    await page.reload();
    await switchNamed(page, 'Weekly summary').waitFor();
    assert.equal(await switchNamed(page, 'Weekly summary').getAttribute('aria-checked'), 'false');
    assert.equal(await switchNamed(page, 'Email notifications').getAttribute('aria-checked'), 'false');
    await page.goto(`${h.site.origin}/settings/account`);
    await page.getByTestId('profile-name').filter({ hasText: 'Ada Lovelace' }).waitFor();

    // The settings search leads to the page of a setting.
    await page.getByRole('searchbox', { name: 'Search settings' }).fill('digest');
    await page.getByTestId('settings-search-results').getByRole('link', { name: 'Daily digest' }).click();
    await waitPath(page, '/settings/notifications');
  });

  t.test('username, password and deletion: checks before any request, then the saves', async (h) => {
    const { page } = await h.open('/settings/account', signedInAs(SEED_KEY));
    const username = page.getByLabel('Username', { exact: true });
    await username.waitFor();
    const checks = () => h.fixture.log.filter((r) => r.path.startsWith('/api/users/check-username/')).map((r) => r.path);
    const save = page.getByRole('button', { name: 'Save', exact: true });

    // Two characters are never asked about and cannot be saved.
    await username.fill('ad');
    await page.getByText('Use 3 to 30 lower-case letters, numbers or underscores.').waitFor();
    assert.equal(await save.isDisabled(), true);
    await username.fill('taken_name');
    await page.getByText('That username is taken.').waitFor();
    assert.equal(await save.isDisabled(), true);
    await username.fill('ada_l');
    await page.getByText('Available').waitFor();
    assert.deepEqual(checks(), ['/api/users/check-username/taken_name/', '/api/users/check-username/ada_l/']);
    await save.click();
    await page.getByRole('status').filter({ hasText: 'Username updated' }).waitFor();
    assert.equal(h.fixture.model.users.find((u) => u.id === 1).username, 'ada_l');

    // A seven-character password is refused before any request; a wrong current one says why.
    const form = page.getByTestId('password-form');
    await form.getByLabel('Current password').fill('wrong horse');
    await form.getByLabel('New password', { exact: true }).fill('seven77');
    await form.getByLabel('Confirm new password').fill('seven77');
    await form.getByRole('button', { name: 'Change password' }).click();
    await form.getByRole('alert').filter({ hasText: 'Use at least 8 characters.' }).waitFor();
    assert.equal(h.fixture.log.filter((r) => r.path === '/api/auth/password/change/').length, 0);
    await form.getByLabel('New password', { exact: true }).fill('eight888');
    await form.getByLabel('Confirm new password').fill('eight888');
    await form.getByRole('button', { name: 'Change password' }).click();
    await form.getByRole('alert').filter({ hasText: 'Your old password was entered incorrectly.' }).waitFor();
    assert.equal(await form.getByLabel('New password', { exact: true }).inputValue(), 'eight888');
    await form.getByLabel('Current password').fill('correct horse');
    await form.getByRole('button', { name: 'Change password' }).click();
    await form.getByRole('status').filter({ hasText: 'Password changed' }).waitFor();
    assert.equal(h.fixture.model.users.find((u) => u.id === 1).password, 'eight888');

    // Deletion waits for the word typed exactly, then signs out and leaves.
    await page.getByRole('button', { name: /^Delete account/ }).click();
    const dialog = page.getByRole('alertdialog');
    const confirm = dialog.getByRole('button', { name: 'Delete', exact: true });
    await dialog.getByLabel('Type DELETE').fill('delete');
    assert.equal(await confirm.isDisabled(), true);
    await dialog.getByLabel('Type DELETE').fill(' DELETE ');
    await confirm.click();
    await waitFor(() => !h.fixture.model.users.some((u) => u.id === 1), 'the account deleted');
    await waitFor(async () => (await page.evaluate(() => localStorage.getItem('auth_token'))) === null, 'the key forgotten');
  });

  t.test('a failed notification save rolls back and says so', async (h) => {
    const { page } = await h.open('/settings/notifications', signedInAs(SEED_KEY));
    await switchNamed(page, 'Weekly summary').waitFor();
    h.fixture.script({ method: 'PATCH', path: '/api/users/notification-preferences/', status: 500 });
    await switchNamed(page, 'Weekly summary').click();
    await page.getByRole('alert').filter({ hasText: 'We couldn’t save that. Try again.' }).waitFor();
    await waitFor(async () => (await switchNamed(page, 'Weekly summary').getAttribute('aria-checked')) === 'true', 'the switch back on');
  });

  t.test('an owner invites a member, and the invited member accepts', async (h) => {
    const graceKey = h.fixture.model.issueKey(2);
    const owner = await h.open('/settings/company', signedInAs(graceKey));
    await owner.page.getByRole('heading', { level: 1, name: 'Members', exact: true }).waitFor();
    await owner.page.getByRole('button', { name: 'Invite', exact: true }).click();
    const dialog = owner.page.getByRole('dialog');
    await dialog.getByLabel('Work email').fill('  Ada@Example.test ');
    await dialog.getByRole('button', { name: 'Send invite' }).click();
    await owner.page.locator('[data-invite="ada@example.test"]').waitFor();
    const invite = h.fixture.model.company.invites.find((i) => i.email === 'ada@example.test');
    assert.equal(invite?.status, 'pending');

    // The token in the address never reaches the console.
    const member = await h.open(`/company-invite/${invite.token}`, signedInAs(SEED_KEY));
    await member.page.getByText('Invite for ada@example.test · Member').waitFor();
    await member.page.getByRole('button', { name: 'Join Compiler Works' }).click();
    await waitPath(member.page, '/settings/company');
    await member.page.locator('[data-member="ada"]').waitFor();
    assert.equal(h.fixture.model.users.find((u) => u.id === 1).organization?.role, 'member');
    assert.equal(member.consoleLines.filter((l) => l.includes(invite.token)).length, 0, member.consoleLines.join('\n'));

    // The owner sees the new member once the list is read again.
    await owner.page.reload();
    await owner.page.locator('[data-member="ada"]').waitFor();
    await h.screenshot(owner.page, 'settings-company-members');
  });

  t.test('a malformed or unknown invite link shows the invalid view without a request for it', async (h) => {
    const { page } = await h.open('/company-invite/..%2F..%2Fusers%2Fme', signedInAs(SEED_KEY));
    await page.getByRole('heading', { name: 'This invite link isn’t valid' }).waitFor();
    assert.equal(h.fixture.log.filter((r) => r.path.includes('/organizations/invites/')).length, 0);
    await page.goto(`${h.site.origin}/company-invite/no-such-token`);
    await page.getByRole('heading', { name: 'This invite link isn’t valid' }).waitFor();
  });

  t.test('a member who is not an administrator is kept out of policies and the audit log', async (h) => {
    const { model } = h.fixture;
    const org = model.company.orgs.find((o) => o.id === 7);
    addMember(
      model.company,
      model.users,
      org,
      model.users.find((u) => u.id === 1),
      'member',
    );
    const { page } = await h.open('/settings/company/policies', signedInAs(SEED_KEY));
    await waitPath(page, '/settings/company');
    await page.locator('[data-member="ada"]').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Invite', exact: true }).count(), 0);
    await page.goto(`${h.site.origin}/settings/company/audit`);
    await waitPath(page, '/settings/company');
    await page.locator('[data-member="grace"]').waitFor();
    assert.equal(h.fixture.log.filter((r) => r.path === '/api/organizations/current/audit-log/').length, 0);

    // The owner reaches both.
    const owner = await h.open('/settings/company/audit', signedInAs(model.issueKey(2)));
    await owner.page.getByTestId('audit-list').waitFor();
    await h.screenshot(owner.page, 'settings-company-audit');
    await owner.page.goto(`${h.site.origin}/settings/company/policies`);
    await owner.page.getByRole('switch', { name: 'Allow public publishing' }).waitFor();
  });
}
