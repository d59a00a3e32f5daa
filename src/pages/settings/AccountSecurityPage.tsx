// /settings page: Account and security; the area itself lives in src/settings.
import { AccountSettings } from '../../settings/AccountSettings';

export default function AccountSecurityPage() {
  return <AccountSettings />;
}
