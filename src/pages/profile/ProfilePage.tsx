// /u/:username: a person's public profile.
import { useParams } from 'react-router-dom';
import { ProfileView } from '../../profiles/ProfileView';

export default function ProfilePage() {
  const { username = '' } = useParams();
  return (
    <main data-page="ProfilePage">
      <ProfileView key={username} username={username} />
    </main>
  );
}
