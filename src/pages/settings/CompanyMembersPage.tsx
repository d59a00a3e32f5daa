// /settings/company page: Company members; the area itself lives in src/settings.
import { CompanyMembers } from '../../settings/CompanyMembers';

export default function CompanyMembersPage() {
  return <CompanyMembers />;
}
