// /settings page: Privacy and safety; the area itself lives in src/settings.
import { PrivacySettings } from '../../settings/PrivacySettings';

export default function PrivacySettingsPage() {
  return <PrivacySettings />;
}
