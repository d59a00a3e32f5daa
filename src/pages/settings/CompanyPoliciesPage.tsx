// /settings/company page: Company policies; the area itself lives in src/settings.
import { CompanyPolicies } from '../../settings/CompanyPolicies';

export default function CompanyPoliciesPage() {
  return <CompanyPolicies />;
}
