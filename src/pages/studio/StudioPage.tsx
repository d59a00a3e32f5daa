// The studio at /studio/:gameId (and its /media and /canvas views): one studio context
// per game, the loading and load-error states, the desktop folder link that lets file
// sync run, and the layout with its chat and code slots.
import { lazy, Suspense, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { useLocation, useParams } from 'react-router-dom';
import { LoadErrorView } from '../../studio/layout/LoadErrorView';
import { StudioLayoutProvider, useStudioLayout } from '../../studio/layout/layoutState';
import { StudioLayout } from '../../studio/layout/StudioLayout';
import { StudioSkeleton } from '../../studio/layout/StudioSkeleton';
import { GameSync, StudioMirrorGate } from '../../studio/layout/studioWorkspace';
import { useIsPhone } from '../../studio/layout/useIsPhone';
import { StudioChatColumn } from '../../studio/chat/StudioChatColumn';
import { useStudioManage } from '../../studio/layout/useStudioManage';
import { StudioProvider, useStudioGame } from '../../studio/StudioProvider';
import { readStudioHandoff } from '../../studio/studioHandoff';
import { ownsPlace as ownsSettingsPlace } from '../../gameSettings/places';

// The first view is the chat and the game; the tools load when they are first shown, so
// the preview frame starts without waiting for their code.
const AssetGallery = lazy(() => import('../../studio/assets/AssetGallery').then((m) => ({ default: m.AssetGallery })));
const MediaKitView = lazy(() => import('../../studio/assets/MediaKitView').then((m) => ({ default: m.MediaKitView })));
const CanvasView = lazy(() => import('../../studio/canvas/CanvasView').then((m) => ({ default: m.CanvasView })));
const ServicesTab = lazy(() => import('../../studio/services/ServicesTab').then((m) => ({ default: m.ServicesTab })));
const GameSettingsPlace = lazy(() => import('../../gameSettings/GameSettingsPlace'));
const GameNumbersPage = lazy(() => import('../../numbers/GameNumbersPage'));
const GameOverviewPage = lazy(() => import('../../numbers/GameOverviewPage'));
const StudioCodeWorkspace = lazy(() => import('./StudioCodeWorkspace').then((m) => ({ default: m.StudioCodeWorkspace })));

const Later = ({ children }: { children: ReactNode }) => <Suspense fallback={null}>{children}</Suspense>;

/** The manage places the game settings area fills; the others keep the pane's own content. */
function settingsPlace(gameId: number | undefined) {
  return (place: string, page: string) =>
    gameId !== undefined && ownsSettingsPlace(place) ? (
      <Later>
        <GameSettingsPlace gameId={gameId} place={place} page={page} />
      </Later>
    ) : null;
}

/** Router-state fields of a studio visit beyond the new-game hand-off; checked before use. */
interface StudioRouterState {
  templateActivityLog?: unknown;
  runSource?: unknown;
  conceptId?: unknown;
}

const routeGameId = (value: string | undefined): number | null => (value && /^[0-9]{1,15}$/.test(value) ? Number(value) : null);

/** A number that grows each time the route moves from one game to another (not from none to one). */
export function useGameGeneration(gameId: number | null): number {
  const track = useRef({ id: gameId, generation: 0 });
  if (track.current.id !== gameId) {
    const switched = track.current.id !== null && gameId !== null;
    track.current = { id: gameId ?? track.current.id, generation: track.current.generation + (switched ? 1 : 0) };
  }
  return track.current.generation;
}

/** The gallery in the Assets place; on a phone a request sent from it shows the chat. */
function StudioAssets({ phone }: { phone: boolean }) {
  const layout = useStudioLayout();
  const manage = useStudioManage();
  const showChat = () => {
    if (!phone) return;
    manage.close();
    layout.setPhoneManageOpen(false);
    layout.setPhoneTab('chat');
  };
  return <AssetGallery onAfterSend={showChat} />;
}

/** False in the first commit, true from the next one on. */
function useAfterFirstCommit(): boolean {
  const [after, setAfter] = useState(false);
  useEffect(() => setAfter(true), []);
  return after;
}

/**
 * The chat column, whose plan rows open the plan view over the game. It mounts one
 * commit after the rest of the studio, so the game frame, inserted in the first one,
 * starts loading while the chat renders instead of after it.
 */
function StudioChat({ phone }: { phone: boolean }) {
  // The setters never change, so the rows' actions stay the same across layout changes.
  const { setPreviewTab, setPhoneTab } = useStudioLayout();
  const openPlanView = useCallback(() => {
    setPreviewTab('plan');
    if (phone) setPhoneTab('preview');
  }, [phone, setPreviewTab, setPhoneTab]);
  const shown = useAfterFirstCommit();
  return shown ? <StudioChatColumn onOpenPlanView={openPlanView} /> : null;
}

function StudioBody({ routeId }: { routeId: number | null }) {
  const phone = useIsPhone();
  const { currentGame, gameLoadError, retryGameLoad } = useStudioGame();
  if (gameLoadError && !currentGame) return <LoadErrorView kind={gameLoadError} onRetry={retryGameLoad} />;
  if (routeId !== null && currentGame?.id !== routeId) return <StudioSkeleton phone={phone} />;
  return (
    <StudioLayoutProvider>
      <GameSync>
        <StudioLayout
          phone={phone}
          places={settingsPlace(currentGame?.id)}
          placePages={{
            numbers: (p) => (
              <Later>
                <GameNumbersPage {...p} />
              </Later>
            ),
            overview: (p) => (
              <Later>
                <GameOverviewPage {...p} />
              </Later>
            ),
          }}
          tools={{
            services: (
              <Later>
                <ServicesTab />
              </Later>
            ),
            assets: (
              <Later>
                <StudioAssets phone={phone} />
              </Later>
            ),
          }}
          canvas={
            <Later>
              <CanvasView />
            </Later>
          }
          media={
            <Later>
              <MediaKitView />
            </Later>
          }
          chat={<StudioChat phone={phone} />}
          code={
            <StudioMirrorGate>
              <Later>
                <StudioCodeWorkspace />
              </Later>
            </StudioMirrorGate>
          }
        />
      </GameSync>
    </StudioLayoutProvider>
  );
}

export default function StudioPage() {
  const { gameId: param } = useParams();
  const routeId = routeGameId(param);
  const generation = useGameGeneration(routeId);
  const raw = useLocation().state as unknown;
  const handoff = readStudioHandoff(raw);
  const extra = (raw && typeof raw === 'object' ? raw : {}) as StudioRouterState;
  return (
    <main className="h-dvh" data-page="StudioPage">
      <StudioProvider
        key={generation}
        gameId={routeId}
        initialPrompt={handoff.prompt}
        initialStyleReferenceUrls={handoff.styleReferenceUrls}
        initialOmniReferenceUrl={handoff.omniReferenceUrl}
        initialAssetIds={handoff.assetIds}
        initialPlanFirst={handoff.planFirst}
        templateActivityLog={Array.isArray(extra.templateActivityLog) ? extra.templateActivityLog : undefined}
        initialTier={handoff.tier}
        initialRunMode={handoff.runMode}
        initialRunSource={typeof extra.runSource === 'string' ? extra.runSource : undefined}
        initialConceptId={typeof extra.conceptId === 'string' ? extra.conceptId : undefined}
      >
        <StudioBody routeId={routeId} />
      </StudioProvider>
    </main>
  );
}
