// Notifications: the two channel switches, the grid of groups by channel, summaries,
// this browser's row and the per-event switches. Each change shows at once, is rolled
// back with a message when the save fails, and the record is read again either way.
import { useState, type ReactNode } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { Button, SettingsRow, Toggle } from '../components/kit';
import { PREFS_KEY, savePrefs, usePrefs } from './accountApi';
import {
  cellState,
  digestChange,
  digestState,
  GROUPS,
  mergePrefs,
  type Channel,
  type Group,
  type NotificationPrefs,
  type PrefsChange,
} from './notificationPrefs';
import { FormNote, SettingsPageShell, SettingsSection } from './SettingsPageShell';
import { useSettingsTexts, type SettingsT } from './texts';

function usePrefsSaver(onError: (text: string | null) => void, t: SettingsT) {
  const client = useQueryClient();
  return async (change: PrefsChange) => {
    const before = client.getQueryData<NotificationPrefs>(PREFS_KEY);
    if (!before) return;
    onError(null);
    client.setQueryData(PREFS_KEY, mergePrefs(before, change));
    try {
      await savePrefs(change);
    } catch {
      client.setQueryData(PREFS_KEY, before);
      onError(t('notif.saveFailed'));
    }
    await client.invalidateQueries({ queryKey: PREFS_KEY });
  };
}

export function NotificationSettings({ browserRow }: { browserRow?: ReactNode }) {
  const t = useSettingsTexts();
  const prefs = usePrefs();
  const [error, setError] = useState<string | null>(null);
  const save = usePrefsSaver(setError, t);
  const change = (c: PrefsChange) => void save(c);
  return (
    <SettingsPageShell title={t('notif.pageTitle')} heading={t('notif.heading')} width="lg">
      <FormNote text={error} tone="error" />
      {prefs.isError && !prefs.data ? (
        <div className="flex items-center gap-3">
          <p className="text-sm">{t('notif.loadFailed')}</p>
          <Button size="sm" variant="secondary" onClick={() => void prefs.refetch()}>
            {t('notif.retry')}
          </Button>
        </div>
      ) : prefs.data ? (
        <PrefsView t={t} prefs={prefs.data} change={change} browserRow={browserRow} />
      ) : (
        <div className="min-h-[40vh]" aria-busy="true" />
      )}
    </SettingsPageShell>
  );
}

function Switch({
  label,
  checked,
  disabled,
  onChange,
}: {
  label: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (v: boolean) => void;
}) {
  return <Toggle checked={checked} disabled={disabled} label={label} onCheckedChange={onChange} />;
}

function PrefsView(p: { t: SettingsT; prefs: NotificationPrefs; change: (c: PrefsChange) => void; browserRow?: ReactNode }) {
  const { t, prefs, change } = p;
  const [showOff, setShowOff] = useState(false);
  const digest = digestState(prefs);
  return (
    <>
      <SettingsSection title={t('notif.where')}>
        <SettingsRow
          title={t('notif.push')}
          description={t('notif.pushHint')}
          control={<Switch label={t('notif.push')} checked={prefs.push_enabled} onChange={(v) => change({ push_enabled: v })} />}
        />
        <SettingsRow
          title={t('notif.email')}
          description={t('notif.emailHint')}
          control={<Switch label={t('notif.email')} checked={prefs.email_enabled} onChange={(v) => change({ email_enabled: v })} />}
        />
      </SettingsSection>
      <SettingsSection title={t('notif.what')}>
        <Grid t={t} prefs={prefs} change={change} />
      </SettingsSection>
      <SettingsSection title={t('notif.summaries')}>
        <SettingsRow
          title={t('notif.daily')}
          control={<Switch label={t('notif.daily')} {...digest} onChange={(v) => change(digestChange(v))} />}
        />
        <SettingsRow
          title={t('notif.weekly')}
          control={<Switch label={t('notif.weekly')} checked={prefs.weekly_summary} onChange={(v) => change({ weekly_summary: v })} />}
        />
      </SettingsSection>
      {p.browserRow && <SettingsSection title={t('notif.browser')}>{p.browserRow}</SettingsSection>}
      {showOff ? (
        <SettingsSection title={t('notif.showOff')}>
          <SettingsRow
            title={t('notif.off.status')}
            control={
              <Switch
                label={t('notif.off.status')}
                checked={prefs.game_status_updates}
                onChange={(v) => change({ game_status_updates: v })}
              />
            }
          />
          <SettingsRow
            title={t('notif.off.comments')}
            control={
              <Switch label={t('notif.off.comments')} checked={prefs.game_comments} onChange={(v) => change({ game_comments: v })} />
            }
          />
          <SettingsRow
            title={t('notif.off.favorites')}
            control={
              <Switch label={t('notif.off.favorites')} checked={prefs.game_favorites} onChange={(v) => change({ game_favorites: v })} />
            }
          />
        </SettingsSection>
      ) : (
        <div>
          <Button size="sm" variant="ghost" onClick={() => setShowOff(true)}>
            {t('notif.showOff')}
          </Button>
        </div>
      )}
    </>
  );
}

const GROUP_LABEL: Record<
  Group,
  [
    'notif.group.ai' | 'notif.group.players' | 'notif.group.chats' | 'notif.group.people' | 'notif.group.numbers',
    'notif.group.aiHint' | 'notif.group.playersHint' | 'notif.group.chatsHint' | 'notif.group.peopleHint' | 'notif.group.numbersHint',
  ]
> = {
  ai: ['notif.group.ai', 'notif.group.aiHint'],
  players: ['notif.group.players', 'notif.group.playersHint'],
  chats: ['notif.group.chats', 'notif.group.chatsHint'],
  people: ['notif.group.people', 'notif.group.peopleHint'],
  numbers: ['notif.group.numbers', 'notif.group.numbersHint'],
};

function Grid({ t, prefs, change }: { t: SettingsT; prefs: NotificationPrefs; change: (c: PrefsChange) => void }) {
  const channels: Channel[] = ['push', 'email'];
  return (
    <table className="w-full text-sm">
      <thead>
        <tr className="text-start text-fg-secondary">
          <th />
          <th className="px-2 font-medium">{t('notif.inApp')}</th>
          <th className="px-2 font-medium">{t('notif.push')}</th>
          <th className="px-2 font-medium">{t('notif.email')}</th>
        </tr>
      </thead>
      <tbody>
        {GROUPS.map((g) => {
          const [label, hint] = GROUP_LABEL[g];
          return (
            <tr key={g}>
              <td className="py-2">
                <span className="block font-medium">{t(label)}</span>
                <span className="block text-xs text-fg-secondary">{t(hint)}</span>
              </td>
              <td className="px-2 text-xs text-fg-secondary">{t('notif.always')}</td>
              {channels.map((c) => (
                <td key={c} className="px-2">
                  <Switch
                    label={`${t(label)} · ${t(c === 'push' ? 'notif.push' : 'notif.email')}`}
                    {...cellState(prefs, g, c)}
                    onChange={(v) => change({ categories: { [g]: { [c]: v } } })}
                  />
                </td>
              ))}
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
