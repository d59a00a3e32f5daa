// The page an invited person opens: /invite/{token} (an e-mail invitation, loaded and
// answered) or /invite/link/{token} (a team's invite link, accepted only). A token that
// is not a plain token is refused here and never reaches a request.
import { useMutation, useQuery } from '@tanstack/react-query';
import { useLocation } from 'react-router-dom';
import { useAuth } from '../auth/AuthProvider';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { serverError } from './api';
import { isInviteToken } from './rules';
import { acceptInvitation, acceptInviteLink, declineInvitation, fetchInvitation } from './teamApi';
import { useGameText, type GameText } from './texts';
import { buttonClass, quietButtonClass } from './Module';

export interface InvitePageProps {
  token: string | undefined;
  /** The invite-link form: nothing to load, accept only. */
  link: boolean;
}

function Frame({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <main className="mx-auto flex min-h-dvh max-w-md flex-col justify-center gap-4 p-6" data-page="InvitePage">
      <h1 className="text-2xl font-semibold">{title}</h1>
      {children}
    </main>
  );
}

function ErrorView({ tx, text }: { tx: GameText; text: string }) {
  const navigate = useLocaleNavigate();
  return (
    <Frame title={text}>
      <p className="text-sm text-neutral-600">{tx('invite.expired', 'This invitation may have expired or already been used.')}</p>
      <button type="button" className={buttonClass} onClick={() => void navigate('/home')}>
        {tx('invite.dashboard', 'Go to Dashboard')}
      </button>
    </Frame>
  );
}

function SignedOut({ tx }: { tx: GameText }) {
  const navigate = useLocaleNavigate();
  const from = useLocation().pathname;
  return (
    <Frame title={tx('invite.signedOutTitle', "You've been invited to collaborate")}>
      <div className="flex gap-2">
        <button type="button" className={buttonClass} onClick={() => void navigate('/login', { state: { from } })}>
          {tx('invite.signIn', 'Sign in')}
        </button>
        <button type="button" className={quietButtonClass} onClick={() => void navigate('/register', { state: { from } })}>
          {tx('invite.register', 'Create an account')}
        </button>
      </div>
    </Frame>
  );
}

function Answer({ token, link, tx }: { token: string; link: boolean; tx: GameText }) {
  const navigate = useLocaleNavigate();
  const invitation = useQuery({ queryKey: ['invitation', token], queryFn: () => fetchInvitation(token), enabled: !link, retry: false });
  const accept = useMutation({
    mutationFn: () => (link ? acceptInviteLink(token) : acceptInvitation(token)),
    onSuccess: ({ game_id }) => void navigate(`/studio/${Number(game_id)}`, { replace: true }),
  });
  const decline = useMutation({ mutationFn: () => declineInvitation(token), onSuccess: () => void navigate('/home') });
  if (invitation.isError)
    return <ErrorView tx={tx} text={serverError(invitation.error) ?? tx('invite.notFound', 'Invitation not found')} />;
  if (accept.isError)
    return <ErrorView tx={tx} text={serverError(accept.error) ?? tx('invite.acceptFailed', 'Failed to accept invitation')} />;
  if (decline.isError) return <ErrorView tx={tx} text={serverError(decline.error) ?? tx('invite.declineFailed', 'Failed to decline')} />;
  if (!link && invitation.isPending) return <Frame title={tx('invite.loading', 'Loading the invitation')}>{null}</Frame>;
  const data = invitation.data;
  const acceptButton = (
    <button type="button" className={buttonClass} disabled={accept.isPending} onClick={() => accept.mutate()}>
      {tx('invite.accept', 'Accept Invitation')}
    </button>
  );
  if (link || !data) {
    return (
      <Frame title={tx('invite.linkTitle', 'Join as a collaborator')}>
        <p className="text-sm">
          {tx('invite.linkAbout', "You've been invited to collaborate on a game. Accept to start building together.")}
        </p>
        {acceptButton}
      </Frame>
    );
  }
  if (data.status !== 'pending')
    return <ErrorView tx={tx} text={tx('invite.status', 'This invitation has been {{status}}.', { status: data.status })} />;
  const [before, after = ''] = tx('invite.invitedByDescription', 'You have been invited to help build {{game}}.', { game: '\u0000' }).split(
    '\u0000',
  );
  return (
    <Frame title={tx('invite.invitedBy', '{{username}} invited you to collaborate', { username: data.invited_by_username })}>
      <p className="text-sm">
        {before}
        <strong>{data.game_name}</strong>
        {after}
      </p>
      <div className="flex gap-2">
        {acceptButton}
        <button type="button" className={quietButtonClass} disabled={decline.isPending} onClick={() => decline.mutate()}>
          {tx('invite.decline', 'Decline')}
        </button>
      </div>
    </Frame>
  );
}

export function InvitePage({ token, link }: InvitePageProps) {
  const tx = useGameText();
  const { isAuthenticated, loading } = useAuth();
  if (loading) return <Frame title={tx('invite.loading', 'Loading the invitation')}>{null}</Frame>;
  if (!isAuthenticated) return <SignedOut tx={tx} />;
  if (!isInviteToken(token)) return <ErrorView tx={tx} text={tx('invite.notFound', 'Invitation not found')} />;
  return <Answer token={token} link={link} tx={tx} />;
}
