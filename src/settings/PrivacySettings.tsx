// Privacy and safety: whether creators see one's plays (optimistic, rolled back on
// failure) and the chat rooms of one's games.
import { useState } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { useLanguagePrefix } from '../lib/i18n/localRedirect';
import { SettingsRow, Toggle } from '../components/kit';
import { updateProfile, useChatRooms } from './accountApi';
import { FormNote, SettingsPageShell, SettingsSection } from './SettingsPageShell';
import { useSettingsTexts } from './texts';

export function PrivacySettings() {
  const t = useSettingsTexts();
  const { user, refreshUser } = useAuth();
  const [on, setOn] = useState(user?.show_plays_to_creators !== false);
  const [error, setError] = useState<string | null>(null);
  const rooms = useChatRooms();
  const prefix = useLanguagePrefix();
  const change = (next: boolean) => {
    setOn(next);
    setError(null);
    updateProfile({ show_plays_to_creators: next })
      .then(() => refreshUser())
      .catch(() => {
        setOn(!next);
        setError(t('privacy.saveFailed'));
      });
  };
  return (
    <SettingsPageShell title={t('privacy.pageTitle')} heading={t('privacy.heading')}>
      <SettingsSection title={t('privacy.plays')}>
        <SettingsRow
          title={t('privacy.showPlays')}
          control={<Toggle checked={on} label={t('privacy.showPlays')} onCheckedChange={change} />}
        />
        <FormNote text={error} tone="error" />
      </SettingsSection>
      <SettingsSection title={t('privacy.chat')}>
        <p className="px-3 text-sm">{t('privacy.chatBlocking')}</p>
        <h3 className="px-3 pt-2 text-sm font-semibold">{t('privacy.chatRooms')}</h3>
        {(rooms.data ?? []).length === 0 ? (
          <p className="px-3 text-sm text-fg-secondary">{t('privacy.noRooms')}</p>
        ) : (
          <ul>
            {(rooms.data ?? []).map((r) => (
              <li key={String(r.room_id)}>
                <SettingsRow
                  title={r.game.name}
                  value={r.enabled ? t('privacy.chatOn') : t('privacy.chatOff')}
                  href={typeof r.game.id === 'number' ? `${prefix}/studio/${r.game.id}?manage=community` : undefined}
                />
              </li>
            ))}
          </ul>
        )}
        <p className="px-3 text-xs text-fg-secondary">{t('privacy.chatNote')}</p>
      </SettingsSection>
    </SettingsPageShell>
  );
}
