// The settings row of this browser's notifications: a switch while they can be turned
// on or off, "Blocked" when the browser refuses them, muted when it cannot show them.
import { useCallback, useEffect, useState } from 'react';
import { SettingsRow, Toggle } from '../../components/kit';
import { browserPush, type BrowserPush, type BrowserPushState } from '../../lib/push';
import { useTexts } from '../../lib/i18n/useTexts';

export const BROWSER_NOTIFICATIONS_TEXTS = {
  'browserNotifications.title': 'Browser notifications',
  'browserNotifications.checking': 'Checking this browser…',
  'browserNotifications.on': 'You get notifications in this browser.',
  'browserNotifications.off': 'Get notified in this browser when a build finishes or the AI has a question.',
  'browserNotifications.blocked': 'Blocked',
  'browserNotifications.blockedHint': 'Allow notifications for this site in your browser settings.',
  'browserNotifications.unsupported': 'This browser can’t show notifications from Korvel.',
} as const;

type Key = keyof typeof BROWSER_NOTIFICATIONS_TEXTS;

/** What the row shows for a state (null: still checking). */
export function rowView(state: BrowserPushState | null): { description: Key; switchable: boolean; value?: Key; muted: boolean } {
  switch (state) {
    case null:
      return { description: 'browserNotifications.checking', switchable: false, muted: false };
    case 'enabled':
      return { description: 'browserNotifications.on', switchable: true, muted: false };
    case 'granted':
    case 'default':
      return { description: 'browserNotifications.off', switchable: true, muted: false };
    case 'denied':
      return { description: 'browserNotifications.blockedHint', switchable: false, value: 'browserNotifications.blocked', muted: false };
    case 'unsupported':
      return { description: 'browserNotifications.unsupported', switchable: false, muted: true };
  }
}

export function BrowserNotificationsRow({ push = browserPush }: { push?: BrowserPush }) {
  const t = useTexts<Key>('settings', BROWSER_NOTIFICATIONS_TEXTS);
  const [state, setState] = useState<BrowserPushState | null>(null);
  const [busy, setBusy] = useState(false);
  const read = useCallback(() => push.state().then(setState, () => setState('unsupported')), [push]);
  useEffect(() => {
    void read();
  }, [read]);

  const toggle = async () => {
    if (busy || state === null || state === 'unsupported' || state === 'denied') return;
    setBusy(true);
    try {
      if (state === 'enabled') {
        await push.disable();
      } else {
        await push.enable();
      }
    } catch {
      // The state read below shows what actually happened.
    } finally {
      await read();
      setBusy(false);
    }
  };

  const view = rowView(state);
  return (
    <SettingsRow
      title={<span id="browser-notifications-title">{t('browserNotifications.title')}</span>}
      description={t(view.description)}
      value={view.value ? t(view.value) : undefined}
      muted={view.muted}
      control={
        view.switchable ? (
          <Toggle
            checked={state === 'enabled'}
            busy={busy}
            labelledby="browser-notifications-title"
            onCheckedChange={() => void toggle()}
          />
        ) : undefined
      }
    />
  );
}
