import { Link } from 'react-router-dom';
import { PageTitle } from './common';

export default function NotFoundPage() {
  return (
    <main className="flex min-h-screen flex-col items-center justify-center gap-3 p-6 text-center">
      <PageTitle title="Page Not Found | Korvel" robots="noindex, follow" />
      <p className="text-6xl font-bold">404</p>
      <h1 className="text-2xl font-semibold">Page not found</h1>
      <p className="text-neutral-500">The page you're looking for doesn't exist or has been moved.</p>
      <Link to="/" className="underline">
        Go home
      </Link>
    </main>
  );
}
