// /invite/:token and /invite/link/:token: the invitation an invited person answers.
import { useLocation, useParams } from 'react-router-dom';
import { InvitePage as Invite } from '../gameSettings/InvitePage';

export default function InvitePage() {
  const { token } = useParams();
  const link = /\/invite\/link\//.test(useLocation().pathname);
  return <Invite token={token} link={link} />;
}
