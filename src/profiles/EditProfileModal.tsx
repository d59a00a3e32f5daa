// The owner's profile editor: picture, name, bio and up to three links.
import { useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { useAuth } from '../auth/AuthProvider';
import { Button, Field, IconButton, CloseIcon, Input, Link, Modal, Textarea } from '../components/kit';
import { bodyOf } from '../lib/api/errors';
import { BadLinkError, LIMITS, profileSaveBody, type Profile, type ProfileDraft } from './profile';
import { saveProfile, uploadPicture } from './profileApi';
import { useProfileTexts } from './texts';
import { profileKeys } from './useProfile';

/** The first text of each field error in an answer (its `errors` object, or its top-level fields). */
export function fieldErrors(body: Record<string, unknown>): Record<string, string> {
  const source =
    body.errors && typeof body.errors === 'object' && !Array.isArray(body.errors) ? (body.errors as Record<string, unknown>) : body;
  const out: Record<string, string> = {};
  for (const [key, value] of Object.entries(source)) {
    const first = Array.isArray(value) ? value[0] : value;
    if (typeof first === 'string') out[key] = first;
    else if (first && typeof first === 'object') out[key] = JSON.stringify(first);
  }
  return out;
}

const Counter = ({ value, max }: { value: string; max: number }) =>
  value.length > max * 0.9 ? (
    <span className="text-xs text-fg-secondary">
      {value.length}/{max}
    </span>
  ) : null;

export function EditProfileModal({ profile, onClose }: { profile: Profile; onClose: () => void }) {
  const t = useProfileTexts();
  const { user, refreshUser } = useAuth();
  const client = useQueryClient();
  const [draft, setDraft] = useState<ProfileDraft>({
    display_name: profile.display_name ?? '',
    bio: profile.bio,
    links: profile.links.map((l) => ({ label: l.label ?? '', url: l.url })),
  });
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [saving, setSaving] = useState(false);
  const [picture, setPicture] = useState<string | null>(null);
  const file = useRef<HTMLInputElement>(null);
  const username = user?.username ?? profile.username;

  const setLink = (i: number, field: 'label' | 'url', value: string) =>
    setDraft((d) => ({ ...d, links: d.links.map((l, j) => (j === i ? { ...l, [field]: value } : l)) }));

  const onPicture = async (chosen: File | undefined) => {
    if (!chosen) return;
    if (!chosen.type.startsWith('image/')) return setPicture(t('edit.notImage'));
    if (chosen.size > LIMITS.pictureBytes) return setPicture(t('edit.tooBig'));
    setPicture(t('edit.uploading'));
    try {
      await uploadPicture(chosen);
      setPicture(null);
      await refreshUser();
      void client.invalidateQueries({ queryKey: profileKeys.profile(profile.username) });
    } catch {
      setPicture(t('edit.uploadFailed'));
    }
  };

  const save = async () => {
    let body;
    try {
      body = profileSaveBody(draft);
    } catch (error) {
      if (error instanceof BadLinkError) return setErrors({ [`link${error.index}`]: t('edit.badLink') });
      throw error;
    }
    setErrors({});
    setSaving(true);
    try {
      await saveProfile(body);
      client.setQueryData<Profile>(profileKeys.profile(profile.username), (p) =>
        p ? { ...p, display_name: body.display_name || null, bio: body.bio, links: body.links } : p,
      );
      void refreshUser();
      toast.success(t('edit.saved'));
      onClose();
    } catch (error) {
      const found = fieldErrors(bodyOf(error));
      setErrors(Object.keys(found).length ? found : { form: t('edit.failed') });
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal
      open
      onClose={onClose}
      locked={saving}
      title={t('edit.title')}
      footer={
        <Button variant="primary" onClick={() => void save()} loading={saving} data-save-profile>
          {saving ? t('edit.saving') : t('edit.save')}
        </Button>
      }
    >
      <div className="flex flex-col gap-4" data-edit-profile>
        <div>
          <Button variant="secondary" size="sm" onClick={() => file.current?.click()}>
            {t('edit.changePicture')}
          </Button>
          <input ref={file} type="file" accept="image/*" hidden onChange={(e) => void onPicture(e.target.files?.[0])} />
          <p className="text-xs text-fg-secondary">{picture ?? t('edit.pictureHint')}</p>
        </div>
        <Field label={t('edit.name')} error={errors.display_name}>
          <Input
            value={draft.display_name}
            maxLength={LIMITS.name}
            placeholder={username}
            onChange={(e) => setDraft({ ...draft, display_name: e.target.value })}
          />
        </Field>
        <Counter value={draft.display_name} max={LIMITS.name} />
        <p className="text-xs text-fg-secondary">
          {t('edit.handle', { username })} <Link to="/settings/account">{t('edit.changeHandle')}</Link>
        </p>
        <Field label={t('edit.bio')} error={errors.bio}>
          <Textarea
            rows={3}
            value={draft.bio}
            maxLength={LIMITS.bio}
            placeholder={t('edit.bioPlaceholder')}
            onChange={(e) => setDraft({ ...draft, bio: e.target.value })}
          />
        </Field>
        <Counter value={draft.bio} max={LIMITS.bio} />
        <fieldset className="flex flex-col gap-2">
          <legend className="text-sm font-medium">
            {t('edit.links')}{' '}
            <span className="text-fg-secondary">{t('edit.linksCount', { count: draft.links.length, max: LIMITS.links })}</span>
          </legend>
          {draft.links.map((link, i) => (
            <div key={i} className="flex flex-col gap-1" data-link-row={i}>
              <div className="flex gap-2">
                <Input
                  aria-label={t('edit.label')}
                  placeholder={t('edit.label')}
                  maxLength={LIMITS.label}
                  value={link.label}
                  onChange={(e) => setLink(i, 'label', e.target.value)}
                />
                <Input
                  aria-label={t('edit.address')}
                  placeholder="https://youtube.com/@yourchannel"
                  value={link.url}
                  onChange={(e) => setLink(i, 'url', e.target.value)}
                />
                <IconButton
                  icon={CloseIcon}
                  label={t('edit.removeLink')}
                  variant="ghost"
                  onClick={() => setDraft((d) => ({ ...d, links: d.links.filter((_, j) => j !== i) }))}
                />
              </div>
              {errors[`link${i}`] && (
                <p role="alert" className="text-xs text-danger">
                  {errors[`link${i}`]}
                </p>
              )}
            </div>
          ))}
          {errors.links && <p className="text-xs text-danger">{errors.links}</p>}
          {draft.links.length < LIMITS.links && (
            <Button variant="ghost" size="sm" onClick={() => setDraft((d) => ({ ...d, links: [...d.links, { label: '', url: '' }] }))}>
              {t('edit.addLink')}
            </Button>
          )}
        </fieldset>
        {errors.form && (
          <p role="alert" className="text-sm text-danger">
            {errors.form}
          </p>
        )}
      </div>
    </Modal>
  );
}
