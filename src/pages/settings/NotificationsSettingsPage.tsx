// /settings/notifications: the preferences of src/settings with this browser's row.
import { NotificationSettings } from '../../settings/NotificationSettings';
import { BrowserNotificationsRow } from './BrowserNotificationsRow';

export default function NotificationsSettingsPage() {
  return <NotificationSettings browserRow={<BrowserNotificationsRow />} />;
}
