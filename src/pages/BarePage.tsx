// The bare page (/bare), served on a game's own address: the page names its game in the
// document's data-vanity-boot attribute; the player shell on the "vanity" surface.
import { useQuery } from '@tanstack/react-query';
import { lazy, Suspense } from 'react';
import { Navigate } from 'react-router-dom';
import { isNotFound } from '../lib/api';
import { PageTitle } from '../components/pageFrame';
import { PlayerHead } from '../player/canonical';
import { usePlayFeatures } from '../player/features';
import { LegacyPlayLayout } from '../player/LegacyPlayLayout';
import { FailureScreen, Loader } from '../player/PlayerScreens';
import { fetchPublicGame } from '../player/publicGame';
import { usePlayTexts } from '../player/texts';

const PlayerShell = lazy(() => import('../player/PlayerShell'));

export const BARE_GAME_STALE_MS = 60_000;
export const bareGameQuery = (ref: string) => ({ queryKey: ['bare-play-game', ref] as const, queryFn: () => fetchPublicGame(ref) });

const REF = /^[A-Za-z0-9_-]{1,64}$/;

/** The game the document names: {ref, lang} in data-vanity-boot, or null. */
export function vanityBoot(root: Element = document.documentElement): { ref: string; lang: string | null } | null {
  const raw = root.getAttribute('data-vanity-boot');
  if (!raw) return null;
  try {
    const value = JSON.parse(raw) as { ref?: unknown; lang?: unknown };
    if (typeof value.ref !== 'string' || !REF.test(value.ref)) return null;
    return { ref: value.ref, lang: typeof value.lang === 'string' ? value.lang : null };
  } catch {
    return null;
  }
}

const black = (children: React.ReactNode) => (
  <div className="fixed inset-0 flex items-center justify-center bg-black text-white">{children}</div>
);

export default function BarePage() {
  const t = usePlayTexts();
  const boot = vanityBoot();
  const features = usePlayFeatures();
  const query = useQuery({ ...bareGameQuery(boot?.ref ?? ''), enabled: boot !== null });
  if (!boot) return <Navigate to="/" replace />;
  const game = query.data;
  if (query.isError) {
    if (isNotFound(query.error))
      return black(
        <div className="flex flex-col items-center gap-2 p-6 text-center">
          <PageTitle title="Play on Korvel" robots="noindex, follow" />
          <h1 className="text-xl font-semibold">{t('notFound.title')}</h1>
          <p className="text-white/70">{t('bare.noGame')}</p>
        </div>,
      );
    return black(<FailureScreen onRetry={() => void query.refetch()} />);
  }
  if (!game || !features.ready) return black(<Loader />);
  return (
    <div className="fixed inset-0 bg-black">
      <PageTitle title={game.name ? `${game.name} - Play on Korvel` : 'Play on Korvel'} />
      <PlayerHead game={game} surface="vanity" routeRef={boot.ref} />
      {features.playerShell ? (
        <Suspense fallback={black(<Loader />)}>
          <PlayerShell game={game} surface="vanity" />
        </Suspense>
      ) : (
        <LegacyPlayLayout game={game} />
      )}
    </div>
  );
}
