// The followers or following list of a person.
import { Link, Modal } from '../components/kit';
import { useProfilePlural, useProfileTexts } from './texts';
import { usePeople } from './useProfile';

export function PeopleDialog({ username, which, onClose }: { username: string; which: 'followers' | 'following'; onClose: () => void }) {
  const t = useProfileTexts();
  const plural = useProfilePlural();
  const q = usePeople(username, which, true);
  const people = q.data ?? [];
  return (
    <Modal open onClose={onClose} title={which === 'followers' ? t('profile.followers') : t('profile.following')}>
      {!q.isPending && people.length === 0 ? (
        <p className="text-fg-secondary">{which === 'followers' ? t('profile.noFollowers') : t('profile.noFollowing')}</p>
      ) : (
        <ul className="flex flex-col gap-2" data-people-list>
          {people.map((p) => (
            <li key={p.username}>
              <Link to={`/u/${encodeURIComponent(p.username)}`} onClick={onClose}>
                @{p.username}
              </Link>{' '}
              <span className="text-sm text-fg-secondary">{plural('profile.games', p.games_count ?? 0)}</span>
            </li>
          ))}
        </ul>
      )}
    </Modal>
  );
}
