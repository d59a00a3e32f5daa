// /company-invite/:token: accepting a company invite; the area lives in src/settings.
import { useParams } from 'react-router-dom';
import { CompanyInvite } from '../../settings/CompanyInvite';

export default function CompanyInvitePage() {
  const { token } = useParams();
  return <CompanyInvite rawToken={token} />;
}
