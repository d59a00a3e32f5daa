import { Link } from 'react-router-dom';
import { AuthPageFrame } from './common';

export default function CheckEmailPage() {
  return (
    <AuthPageFrame title="Check your email | Korvel">
      <h1 className="mb-2 text-2xl font-semibold">Check your email</h1>
      <p className="mb-4">
        We've sent a verification link to your email address. Click the link to verify your account and continue to setup.
      </p>
      <p className="text-sm text-neutral-500">
        Didn't receive the email? It can take a few minutes to arrive. Otherwise, check your spam folder or{' '}
        <Link to="/register" className="underline">
          try again
        </Link>
      </p>
    </AuthPageFrame>
  );
}
