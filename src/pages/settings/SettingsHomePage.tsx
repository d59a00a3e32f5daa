// /settings page: Settings home; the area itself lives in src/settings.
import { SettingsHome } from '../../settings/SettingsHome';

export default function SettingsHomePage() {
  return <SettingsHome />;
}
