// The signed-in home; its content arrives with the home feature.
import { useAuth } from '../auth/AuthProvider';
import { PageMain, PageTitle } from '../components/pageFrame';

export default function HomePage() {
  const { user, logout } = useAuth();
  return (
    <PageMain className="p-6" data-page="HomePage">
      <PageTitle title="Home | Korvel" />
      <h1 className="text-xl font-semibold">HomePage</h1>
      <p data-testid="signed-in-as">{user?.username}</p>
      <button type="button" className="underline" onClick={() => void logout()}>
        Log out
      </button>
    </PageMain>
  );
}
