// The account page: profile card (with the profile editor), username, e-mail, password,
// sign-in methods and the danger zone. Every failed save keeps what was typed.
import { useEffect, useState, type FormEvent } from 'react';
import { useAuth } from '../auth/AuthProvider';
import type { User } from '../auth/session';
import { AnyLink, Avatar, Button, Field, Input, Modal, SettingsRow, Textarea } from '../components/kit';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { useLanguagePrefix } from '../lib/i18n/localRedirect';
import { changePassword, checkUsername, deleteAccount, saveProfile, setPassword, updateProfile } from './accountApi';
import { passwordChangeError, passwordSetError, plainError, usernameSaveError } from './serverErrors';
import { FormNote, SettingsPageShell, SettingsSection } from './SettingsPageShell';
import { useSettingsTexts, type SettingsT } from './texts';
import { useFlash } from './useFlash';
import {
  canSaveUsername,
  deleteConfirmed,
  isValidUsername,
  passwordProblem,
  USERNAME_CHECK_DELAY_MS,
  usernameCheckable,
  type Availability,
} from './validation';

const str = (v: unknown) => (typeof v === 'string' ? v : '');

export function AccountSettings() {
  const t = useSettingsTexts();
  const { user } = useAuth();
  if (!user) return null;
  return (
    <SettingsPageShell title={t('account.pageTitle')} heading={t('account.heading')} subtitle={t('account.subtitle')}>
      <ProfileCard t={t} user={user} />
      <UsernameForm t={t} current={user.username} />
      <SettingsSection>
        <SettingsRow title={t('profile.email')} value={str(user.email)} />
      </SettingsSection>
      <PasswordForm t={t} hasPassword={user.has_password !== false} />
      <SignInMethods t={t} user={user} />
      <DangerZone t={t} />
    </SettingsPageShell>
  );
}

function ProfileCard({ t, user }: { t: SettingsT; user: User }) {
  const [editing, setEditing] = useState(false);
  const prefix = useLanguagePrefix();
  const name = str(user.display_name) || user.username;
  return (
    <section className="flex items-start gap-4 rounded-12 border border-border p-4" data-testid="profile-card">
      <Avatar user={user} size="lg" />
      <div className="min-w-0 flex-1">
        <p className="text-lg font-semibold" data-testid="profile-name">
          {name}
        </p>
        <p className="text-sm text-fg-secondary">@{user.username}</p>
        <p className="mt-1 text-sm">{str(user.bio) || t('profile.noBio')}</p>
        <div className="mt-3 flex gap-2">
          <Button size="sm" variant="secondary" onClick={() => setEditing(true)}>
            {t('profile.edit')}
          </Button>
          <AnyLink to={`${prefix}/u/${encodeURIComponent(user.username)}`} className="self-center text-sm underline">
            {t('profile.view')}
          </AnyLink>
        </div>
      </div>
      {editing && <ProfileEditor t={t} user={user} onClose={() => setEditing(false)} />}
    </section>
  );
}

function ProfileEditor({ t, user, onClose }: { t: SettingsT; user: User; onClose: () => void }) {
  const { refreshUser } = useAuth();
  const [name, setName] = useState(str(user.display_name));
  const [bio, setBio] = useState(str(user.bio));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setSaving(true);
    setError(null);
    try {
      await saveProfile({ display_name: name.replace(/\s+/g, ' ').trim(), bio: bio.trim() });
      await refreshUser();
      onClose();
    } catch (failure) {
      setError(plainError(failure) ?? t('profile.saveFailed'));
    } finally {
      setSaving(false);
    }
  };
  return (
    <Modal open onClose={() => !saving && onClose()} locked={saving} title={t('profile.editTitle')}>
      <form className="flex flex-col gap-4" onSubmit={(e) => void submit(e)}>
        <Field label={t('profile.name')} description={t('profile.handle', { username: user.username })}>
          <Input value={name} placeholder={user.username} maxLength={50} onChange={(e) => setName(e.target.value)} />
        </Field>
        <Field label={t('profile.bio')}>
          <Textarea
            value={bio}
            rows={3}
            maxLength={300}
            placeholder={t('profile.bioPlaceholder')}
            onChange={(e) => setBio(e.target.value)}
          />
        </Field>
        <FormNote text={error} tone="error" />
        <div className="flex justify-end gap-2">
          <Button type="button" variant="ghost" disabled={saving} onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button type="submit" loading={saving}>
            {saving ? t('common.saving') : t('common.save')}
          </Button>
        </div>
      </form>
    </Modal>
  );
}

/** Asks whether a changed username is free, 500 ms after typing stops. */
function useAvailability(value: string, current: string): { available: Availability; checking: boolean } {
  const [state, setState] = useState<{ for: string; available: Availability } | null>(null);
  useEffect(() => {
    if (!usernameCheckable(value, current)) return;
    let alive = true;
    const timer = setTimeout(() => {
      checkUsername(value)
        .then((available) => alive && setState({ for: value, available }))
        .catch(() => alive && setState({ for: value, available: null }));
    }, USERNAME_CHECK_DELAY_MS);
    return () => {
      alive = false;
      clearTimeout(timer);
    };
  }, [value, current]);
  const known = state?.for === value ? state.available : null;
  return { available: known, checking: usernameCheckable(value, current) && state?.for !== value };
}

function UsernameForm({ t, current }: { t: SettingsT; current: string }) {
  const { refreshUser } = useAuth();
  const [value, setValue] = useState(current);
  const [saving, setSaving] = useState(false);
  const [note, flash] = useFlash();
  const [error, setError] = useState<string | null>(null);
  const { available, checking } = useAvailability(value, current);
  const changed = value !== current;
  const hint = !changed
    ? t('profile.usernameHint')
    : !isValidUsername(value)
      ? t('profile.usernameInvalid')
      : checking
        ? t('profile.usernameChecking')
        : available === false
          ? t('profile.usernameTaken')
          : available === true
            ? t('profile.usernameAvailable')
            : t('profile.usernameHint');
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!changed) return;
    setSaving(true);
    setError(null);
    try {
      await updateProfile({ username: value });
      await refreshUser();
      flash(t('profile.usernameUpdated'), 3000);
    } catch (failure) {
      setError(usernameSaveError(failure) ?? t('profile.updateFailed'));
    } finally {
      setSaving(false);
    }
  };
  return (
    <SettingsSection title={t('profile.username')}>
      <form className="flex flex-col gap-2 p-1" onSubmit={(e) => void submit(e)}>
        <Field label={t('profile.username')} description={hint}>
          <Input value={value} autoComplete="username" maxLength={30} onChange={(e) => setValue(e.target.value.toLowerCase())} />
        </Field>
        <FormNote text={error} tone="error" />
        <FormNote text={note} tone="ok" />
        <div>
          <Button type="submit" size="sm" disabled={!changed || !canSaveUsername({ value, current, saving, available })} loading={saving}>
            {t('common.save')}
          </Button>
        </div>
      </form>
    </SettingsSection>
  );
}

function PasswordForm({ t, hasPassword }: { t: SettingsT; hasPassword: boolean }) {
  const { refreshUser } = useAuth();
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [confirm, setConfirm] = useState('');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [note, flash] = useFlash();
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    const problem = passwordProblem(next, confirm);
    setError(problem ? t(problem) : null);
    if (problem) return;
    setSaving(true);
    try {
      if (hasPassword) {
        await changePassword({ old_password: current, new_password1: next, new_password2: confirm });
        flash(t('security.changed'), 3000);
      } else {
        await setPassword(next);
        flash(t('security.setDone'), 5000);
        await refreshUser();
      }
      setCurrent('');
      setNext('');
      setConfirm('');
    } catch (failure) {
      setError(
        hasPassword ? (passwordChangeError(failure) ?? t('security.changeFailed')) : (passwordSetError(failure) ?? t('security.setFailed')),
      );
    } finally {
      setSaving(false);
    }
  };
  return (
    <SettingsSection title={t('security.password')}>
      <form className="flex flex-col gap-3 p-1" onSubmit={(e) => void submit(e)} data-testid="password-form">
        {!hasPassword && <p className="text-sm text-fg-secondary">{t('security.socialAccountNotice')}</p>}
        {hasPassword && (
          <Field label={t('security.current')}>
            <Input type="password" autoComplete="current-password" value={current} onChange={(e) => setCurrent(e.target.value)} />
          </Field>
        )}
        <Field label={t('security.new')}>
          <Input type="password" autoComplete="new-password" value={next} onChange={(e) => setNext(e.target.value)} />
        </Field>
        <Field label={t('security.confirm')}>
          <Input type="password" autoComplete="new-password" value={confirm} onChange={(e) => setConfirm(e.target.value)} />
        </Field>
        <FormNote text={error} tone="error" />
        <FormNote text={note} tone="ok" />
        <div>
          <Button type="submit" size="sm" loading={saving}>
            {hasPassword ? t('security.change') : t('security.set')}
          </Button>
        </div>
      </form>
    </SettingsSection>
  );
}

function SignInMethods({ t, user }: { t: SettingsT; user: User }) {
  const discord = user.discord_connected === true || (typeof user.discord === 'object' && user.discord !== null);
  return (
    <SettingsSection title={t('methods.title')}>
      <SettingsRow title={t('methods.discord')} value={discord ? t('methods.connected') : t('methods.notConnected')} />
      <SettingsRow title={t('methods.email')} value={user.has_password !== false ? t('methods.enabled') : t('methods.notSet')} />
    </SettingsSection>
  );
}

function DangerZone({ t }: { t: SettingsT }) {
  const { logout } = useAuth();
  const navigate = useLocaleNavigate();
  const [deleting, setDeleting] = useState(false);
  return (
    <SettingsSection title={t('danger.title')}>
      <SettingsRow
        title={t('danger.signOut')}
        description={t('danger.signOutHint')}
        onClick={() => void logout().then(() => navigate('/'))}
      />
      <SettingsRow title={t('deleteAccount.title')} description={t('deleteAccount.hint')} tone="danger" onClick={() => setDeleting(true)} />
      {deleting && <DeleteDialog t={t} onClose={() => setDeleting(false)} />}
    </SettingsSection>
  );
}

function DeleteDialog({ t, onClose }: { t: SettingsT; onClose: () => void }) {
  const { logout } = useAuth();
  const navigate = useLocaleNavigate();
  const [typed, setTyped] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const remove = async () => {
    setBusy(true);
    setError(null);
    try {
      await deleteAccount();
      await logout();
      navigate('/');
    } catch (failure) {
      setError(plainError(failure) ?? t('deleteAccount.deleteFailed'));
      setBusy(false);
    }
  };
  return (
    <Modal open onClose={() => !busy && onClose()} locked={busy} role="alertdialog" title={t('deleteAccount.dialogTitle')}>
      <div className="flex flex-col gap-3">
        <p className="text-sm">{t('deleteAccount.dialogBody')}</p>
        <Field label={t('deleteAccount.typeLabel')}>
          <Input value={typed} autoComplete="off" onChange={(e) => setTyped(e.target.value)} />
        </Field>
        <FormNote text={error} tone="error" />
        <div className="flex justify-end gap-2">
          <Button variant="ghost" disabled={busy} onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button variant="danger" disabled={!deleteConfirmed(typed)} loading={busy} onClick={() => void remove()}>
            {t('deleteAccount.confirm')}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
