// The pieces the pages that host a public game share: the black loader, the failure and
// not-found screens, and the played game (head tags plus the player shell, or the legacy
// layout when the shell is switched off).
import { lazy, Suspense, type ReactNode } from 'react';
import { PageTitle } from '../components/pageFrame';
import { PlayerHead } from './canonical';
import { LegacyPlayLayout } from './LegacyPlayLayout';
import type { Surface } from './playerContext';
import { FailureScreen, Loader } from './PlayerScreens';
import type { PublicGame } from './publicGame';
import { usePlayTexts } from './texts';

// The shell is its own chunk: a page shows its loader while it arrives.
const PlayerShell = lazy(() => import('./PlayerShell'));

export function BlackLoader() {
  return (
    <div className="fixed inset-0 flex items-center justify-center bg-black">
      <Loader />
    </div>
  );
}

/** The failure screen on black, retrying the game's query. */
export function PlayLoadFailure({ onRetry }: { onRetry: () => void }) {
  return (
    <div className="fixed inset-0 bg-black">
      <FailureScreen onRetry={onRetry} />
    </div>
  );
}

/** The "not found" page: its title, heading and whatever the surface offers below. */
export function PlayNotFound({ children }: { children: ReactNode }) {
  const t = usePlayTexts();
  return (
    <main
      className="fixed inset-0 flex flex-col items-center justify-center gap-3 bg-black p-6 text-center text-white"
      data-testid="player-not-found"
    >
      <PageTitle title={`${t('notFound.title')} | Korvel`} robots="noindex, follow" />
      <h1 className="text-xl font-semibold">{t('notFound.title')}</h1>
      {children}
    </main>
  );
}

/** A loaded game on a surface: title, head tags and the player (shell or legacy layout). */
export function PlayedGame({
  game,
  surface,
  routeRef,
  title,
  playerShell,
  testId,
}: {
  game: PublicGame;
  surface: Surface;
  routeRef: string | null;
  title: string;
  playerShell: boolean;
  testId?: string;
}) {
  return (
    <div className="fixed inset-0 bg-black" data-testid={testId}>
      <PageTitle title={title} />
      <PlayerHead game={game} surface={surface} routeRef={routeRef} />
      {playerShell ? (
        <Suspense fallback={<BlackLoader />}>
          <PlayerShell game={game} surface={surface} />
        </Suspense>
      ) : (
        <LegacyPlayLayout game={game} />
      )}
    </div>
  );
}
