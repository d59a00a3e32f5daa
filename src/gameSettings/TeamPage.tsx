// The team place: the owner invites people by e-mail or by a link, sees who builds the
// game with them and who has not answered yet, and removes collaborators.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { serverError } from './api';
import { buttonClass, Flash, inputClass, Module, quietButtonClass } from './Module';
import { normaliseEmail } from './rules';
import {
  collaborationKey,
  fetchCollaboration,
  fetchInviteLink,
  inviteByEmail,
  inviteLinkKey,
  removeCollaborator,
  setInviteLink,
  type CollaborationStatus,
  type Collaborator,
} from './teamApi';
import type { GameText } from './texts';
import { useFlash } from './useGameSettings';

interface Props {
  gameId: number;
  tx: GameText;
  locale?: string;
}

const dateOf = (iso: string, locale?: string) => {
  const at = new Date(iso);
  return Number.isNaN(at.getTime()) ? '' : at.toLocaleDateString(locale, { month: 'short', day: 'numeric', year: 'numeric' });
};

function InviteForm({ gameId, tx }: Props) {
  const client = useQueryClient();
  const [text, setText] = useState('');
  const [flash, show] = useFlash();
  const invite = useMutation({
    mutationFn: (email: string) => inviteByEmail(gameId, email),
    onSuccess: async (_, email) => {
      setText('');
      show(true, tx('team.invite.sent', 'Invite sent to {{email}}.', { email }));
      await client.invalidateQueries({ queryKey: collaborationKey(gameId) });
    },
    onError: (e) => show(false, serverError(e) ?? tx('team.invite.failed', 'The invite could not be sent. Try again.')),
  });
  const submit = () => {
    const email = normaliseEmail(text);
    if (!email) return show(false, tx('team.invite.badEmail', 'Enter a full email address.'));
    invite.mutate(email);
  };
  return (
    <form
      className="flex flex-col gap-2"
      onSubmit={(e) => {
        e.preventDefault();
        submit();
      }}
    >
      <div className="flex gap-2">
        <input
          className={inputClass}
          type="text"
          aria-label={tx('team.invite.email', 'Email address')}
          placeholder="name@example.com"
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
        <button type="submit" className={buttonClass} disabled={invite.isPending}>
          {tx('team.invite.send', 'Invite')}
        </button>
      </div>
      <Flash flash={flash} />
    </form>
  );
}

function InviteLinkRow({ gameId, tx }: Props) {
  const client = useQueryClient();
  const link = useQuery({ queryKey: inviteLinkKey(gameId), queryFn: () => fetchInviteLink(gameId), staleTime: 30_000 });
  const [copied, setCopied] = useState(false);
  const toggle = useMutation({
    mutationFn: (active: boolean) => setInviteLink(gameId, active),
    onSuccess: (answer) => client.setQueryData(inviteLinkKey(gameId), answer),
  });
  const copy = async () => {
    if (!link.data) return;
    await navigator.clipboard?.writeText(link.data.url).catch(() => {});
    setCopied(true);
    setTimeout(() => setCopied(false), 2000);
  };
  if (link.isError) return <p className="text-sm text-red-700">{tx('team.link.failed', 'The invite link could not be loaded.')}</p>;
  const active = Boolean(link.data?.is_active);
  return (
    <div className="flex items-center gap-2 text-sm">
      <button
        type="button"
        role="switch"
        aria-checked={active}
        aria-label={tx('team.link.title', 'Invite link')}
        disabled={!link.data || toggle.isPending}
        className={`h-5 w-9 rounded-full ${active ? 'bg-neutral-900' : 'bg-neutral-300'}`}
        onClick={() => toggle.mutate(!active)}
      />
      <span>{tx('team.link.title', 'Invite link')}</span>
      {active ? (
        <button type="button" className={quietButtonClass} onClick={() => void copy()}>
          {copied ? tx('team.link.copied', 'Copied') : tx('team.link.copy', 'Copy')}
        </button>
      ) : null}
    </div>
  );
}

function CollaboratorRow({
  gameId,
  tx,
  person,
  isOwner,
  locale,
  onRemoved,
}: Props & { person: Collaborator; isOwner: boolean; onRemoved: (id: number) => void }) {
  const [asking, setAsking] = useState(false);
  const [failed, setFailed] = useState(false);
  const remove = useMutation({
    mutationFn: () => removeCollaborator(gameId, person.user.id),
    onSuccess: () => onRemoved(person.user.id),
    onError: () => setFailed(true),
  });
  return (
    <li className="flex flex-col gap-1" data-testid="team-person">
      <div className="flex items-center gap-2">
        <span className="font-medium">{person.user.username}</span>
        <span className="text-sm text-neutral-500">
          {tx('team.people.canBuild', 'Can build · joined {{date}}', { date: dateOf(person.created_at, locale) })}
        </span>
        {person.is_online ? <span className="text-xs text-green-700">{tx('team.people.hereNow', 'Here now')}</span> : null}
        {isOwner && !asking ? (
          <button type="button" className="ml-auto text-sm underline" onClick={() => setAsking(true)}>
            {tx('team.people.remove', 'Remove')}
          </button>
        ) : null}
      </div>
      {asking ? (
        <div className="flex items-center gap-2 text-sm" role="group">
          <span>{tx('team.people.removeAsk', 'Remove {{name}} from this game?', { name: person.user.username })}</span>
          <button type="button" className={quietButtonClass} onClick={() => setAsking(false)}>
            {tx('team.people.keep', 'Keep')}
          </button>
          <button type="button" className={buttonClass} disabled={remove.isPending} onClick={() => remove.mutate()}>
            {tx('team.people.remove', 'Remove')}
          </button>
        </div>
      ) : null}
      {failed ? (
        <p role="alert" className="text-sm text-red-700">
          {tx('team.people.removeFailed', 'That did not work. Try again.')}
        </p>
      ) : null}
    </li>
  );
}

function People({ gameId, tx, status, locale }: Props & { status: CollaborationStatus }) {
  const client = useQueryClient();
  const [removed, setRemoved] = useState<number[]>([]);
  const people = status.collaborators.filter((c) => !removed.includes(c.user.id));
  const onRemoved = (id: number) => {
    setRemoved((r) => [...r, id]);
    void client.invalidateQueries({ queryKey: collaborationKey(gameId) });
  };
  return (
    <Module title={tx('team.people.title', 'People · {{count}}', { count: people.length + 1 })}>
      <ul className="flex flex-col gap-2">
        <li className="flex items-center gap-2" data-testid="team-owner">
          <span className="font-medium">{status.is_owner ? tx('team.people.you', 'You') : status.owner.username}</span>
          <span className="text-sm text-neutral-500">{tx('team.people.owner', 'Owner')}</span>
          {status.owner_is_online && !status.is_owner ? (
            <span className="text-xs text-green-700">{tx('team.people.hereNow', 'Here now')}</span>
          ) : null}
        </li>
        {people.map((p) => (
          <CollaboratorRow key={p.id} gameId={gameId} tx={tx} locale={locale} person={p} isOwner={status.is_owner} onRemoved={onRemoved} />
        ))}
      </ul>
    </Module>
  );
}

export function TeamPage({ gameId, tx, locale, organization }: Props & { organization: boolean }) {
  const status = useQuery({ queryKey: collaborationKey(gameId), queryFn: () => fetchCollaboration(gameId) });
  if (status.isPending) return <p role="status">{tx('team.loading', 'Loading the team')}</p>;
  if (status.isError) return <p role="alert">{tx('gameSettings.loadFailed', 'We could not load this game. Try again in a moment.')}</p>;
  const now = Date.now();
  return (
    <div className="flex flex-col gap-4" data-testid="team-page">
      <Module title={tx('team.invite.title', 'Invite people')}>
        {status.data.is_owner ? (
          <>
            <InviteForm gameId={gameId} tx={tx} />
            <InviteLinkRow gameId={gameId} tx={tx} />
            {organization ? (
              <p className="text-sm text-neutral-500">
                {tx('team.orgNotice', 'Everyone in your organization can already open this game.')}
              </p>
            ) : null}
          </>
        ) : (
          <p className="text-sm text-neutral-500">{tx('team.ownerOnly', 'Only the owner can invite people.')}</p>
        )}
      </Module>
      <People gameId={gameId} tx={tx} locale={locale} status={status.data} />
      {status.data.pending_invitations.length ? (
        <Module title={tx('team.waiting.title', 'Waiting for an answer')}>
          <ul className="flex flex-col gap-1 text-sm">
            {status.data.pending_invitations.map((i) => (
              <li key={i.id} data-testid="team-pending">
                <span className="font-medium">{i.email}</span>{' '}
                <span className="text-neutral-500">
                  {[
                    tx('team.waiting.invited', 'Invited {{date}}', { date: dateOf(i.created_at, locale) }),
                    Date.parse(i.expires_at) < now
                      ? tx('team.waiting.ended', 'the invite ended {{date}}', { date: dateOf(i.expires_at, locale) })
                      : tx('team.waiting.ends', 'the invite ends {{date}}', { date: dateOf(i.expires_at, locale) }),
                  ].join(' · ')}
                </span>
              </li>
            ))}
          </ul>
        </Module>
      ) : null}
    </div>
  );
}
