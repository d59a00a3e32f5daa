// Pages of the shell layout render inside the signed-in shell when someone is signed in
// (or a stored key is still being checked); otherwise bare. The shell's module loads on
// demand: meanwhile signed-in-only pages show a spinner, the others render bare.
import { lazy, Suspense } from 'react';
import { Outlet, useLocation } from 'react-router-dom';
import { useAuth } from '../auth/AuthProvider';
import { splitLanguagePath } from '../lib/i18n/paths';
import { FullPageSpinner } from '../components/pageFrame';
import { isSignedInOnly } from '../shell/shellPaths';

const SignedInShell = lazy(() => import('../shell/SignedInShell'));

export function shellLayoutActive(a: { user: unknown; hasStoredKey: boolean; loading: boolean; serverError: boolean }): boolean {
  return !!a.user || (a.hasStoredKey && (a.loading || a.serverError));
}

export function ShellLayoutSwitch() {
  const auth = useAuth();
  const { pathname } = useLocation();
  if (!shellLayoutActive(auth)) return <Outlet />;
  const path = splitLanguagePath(pathname).rest;
  const fallback = isSignedInOnly(path) ? <FullPageSpinner /> : <Outlet />;
  return (
    <Suspense fallback={fallback}>
      <SignedInShell>
        <Outlet />
      </SignedInShell>
    </Suspense>
  );
}
