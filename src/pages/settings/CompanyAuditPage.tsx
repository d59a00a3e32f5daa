// /settings/company page: Company audit log; the area itself lives in src/settings.
import { CompanyAudit } from '../../settings/CompanyAudit';

export default function CompanyAuditPage() {
  return <CompanyAudit />;
}
