// /settings page: Preferences; the area itself lives in src/settings.
import { PreferencesSettings } from '../../settings/PreferencesSettings';

export default function PreferencesPage() {
  return <PreferencesSettings />;
}
