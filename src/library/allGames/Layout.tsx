// The older page frame: a top bar with the product's name and the signed-in links, the
// page below it, and an optional footer.
import type { ReactNode } from 'react';
import { useAuth } from '../../auth/AuthProvider';
import { Button, Link } from '../../components/kit';
import { useAllGamesTexts } from './texts';

export function Layout({ children, showFooter = true }: { children: ReactNode; showFooter?: boolean }) {
  const t = useAllGamesTexts();
  const { user, logout } = useAuth();
  return (
    <div className="flex min-h-screen flex-col" data-older-frame>
      <header className="sticky top-0 z-20 flex items-center gap-4 border-b border-line bg-surface px-4 py-3">
        <Link to="/" className="font-semibold">
          Korvel <span className="text-xs text-fg-secondary">{t('frame.studio')}</span>
        </Link>
        <nav className="ml-auto flex items-center gap-3 text-sm">
          <Link to="/home">{t('frame.dashboard')}</Link>
          <Link to="/create">{t('frame.myGames')}</Link>
          {user && <span className="text-fg-secondary">{user.username}</span>}
          <Button size="sm" variant="ghost" onClick={() => void logout().then(() => window.location.assign('/'))}>
            {t('frame.logout')}
          </Button>
        </nav>
      </header>
      <div className="flex-1">{children}</div>
      {showFooter && (
        <footer className="border-t border-line px-4 py-6 text-sm text-fg-secondary">
          {t('frame.rights', { year: new Date().getFullYear() })}
        </footer>
      )}
    </div>
  );
}
