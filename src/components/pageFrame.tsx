// Small pieces shared by the pages: the page title, spinners and the auth frame.
import { createContext, useContext, useEffect, type HTMLAttributes, type ReactNode } from 'react';
import { Link, useLocation, type LinkProps } from 'react-router-dom';
import { localizeTarget, splitLanguagePath } from '../lib/i18n/paths';

export function PageTitle({ title, robots }: { title: string; robots?: string }) {
  useEffect(() => {
    const before = document.title;
    document.title = title;
    let meta: HTMLMetaElement | null = null;
    if (robots) {
      meta = document.createElement('meta');
      meta.name = 'robots';
      meta.content = robots;
      document.head.appendChild(meta);
    }
    return () => {
      document.title = before;
      meta?.remove();
    };
  }, [title, robots]);
  return null;
}

/** True under a layout that already gives the page its one `main` landmark. */
export const MainLandmarkContext = createContext(false);

/** The page's main region: a `main` on its own, a plain block inside a layout's `main`. */
export function PageMain(props: HTMLAttributes<HTMLElement>) {
  const inside = useContext(MainLandmarkContext);
  return inside ? <div {...props} /> : <main {...props} />;
}

export function FullPageSpinner({ label = 'Loading' }: { label?: string }) {
  return (
    <div className="flex min-h-screen items-center justify-center" role="status" aria-label={label} aria-busy="true">
      <div className="h-8 w-8 animate-spin rounded-full border-2 border-fg-tertiary border-t-transparent" />
    </div>
  );
}

export function AuthPageFrame({ title, children }: { title: string; children: ReactNode }) {
  return (
    <main className="flex min-h-screen items-center justify-center p-6">
      <PageTitle title={title} />
      <div className="w-full max-w-md">{children}</div>
    </main>
  );
}

export const linkClass = 'underline';

/** A link to an in-app path in the language of the current address. */
export function LocalLink({ to, ...rest }: LinkProps & { to: string }) {
  const { pathname } = useLocation();
  return <Link to={localizeTarget(to, splitLanguagePath(pathname).language)} {...rest} />;
}
