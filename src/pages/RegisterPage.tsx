import { AuthEntryPage } from './LoginPage';

export default function RegisterPage() {
  return <AuthEntryPage mode="signup" />;
}
