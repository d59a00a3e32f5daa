// The studio page body: header, the split of chat and preview box (desktop) or the
// phone's tabbed sections, the manage pane and the floating notices. The chat and the
// code workspace come in as elements.
import { useRef, useState, type ReactNode } from 'react';
import { useLocation } from 'react-router-dom';
import { useLocaleNavigate } from '../../lib/i18n/useLocaleNavigate';
import { localStore, StorageKey } from '../../lib/storage';
import { PageTitle } from '../../components/pageFrame';
import { storePath } from '../../player/paths';
import { useStudioChat, useStudioGame, useStudioGeneration } from '../StudioProvider';
import { StudioPreviewBox } from '../preview/StudioPreviewBox';
import { useStudioLayout } from './layoutState';
import { ManageNav } from './ManageNav';
import { ManagePane, type PlaceProps, type ToolKind } from './ManagePane';
import { ArchiveRestoreNotice, CrashNotice, RuntimeErrorBanner } from './Notices';
import { documentTitle, routeLock, screenTag } from './previewTabs';
import { chatWidthCss, MANAGE_RESERVE_PX, ratioAfterKey, ratioAt, separatorValues, storedRatio } from './split';
import { PhoneTabRow, StudioHeader, type PhoneRowTab, type StudioMode } from './StudioHeader';
import { StudioPlayerOverlay, useStudioPlay } from './StudioPlayer';
import { useStudioText } from './texts';
import { setDocumentResizing } from './useResizableWidth';
import { useStandaloneRedirect, useStudioManage } from './useStudioManage';
import { useStudioPageGuards } from './usePageGuards';
import { useStudioRouteEffects } from './useStudioRouteEffects';

export interface StudioLayoutProps {
  phone: boolean;
  chat: ReactNode;
  code: ReactNode;
  tools?: Partial<Record<ToolKind, ReactNode>>;
  /** Places whose pages live in feature folders above the studio, by place id. */
  placePages?: Partial<Record<string, (props: PlaceProps) => ReactNode>>;
  /** The views of the /media and /canvas routes. */
  media?: ReactNode;
  canvas?: ReactNode;
  /** Content of the manage places other areas fill (see ManagePane). */
  places?: (place: string, page: string) => ReactNode;
}

function useChatRatio() {
  const [ratio, setRatio] = useState(() => storedRatio(localStore.get(StorageKey.studioChatRatio)));
  const save = (r: number) => {
    setRatio(r);
    localStore.set(StorageKey.studioChatRatio, String(r));
  };
  return [ratio, save] as const;
}

export function StudioLayout({ phone, chat, code, tools = {}, media, canvas, places, placePages }: StudioLayoutProps) {
  const tx = useStudioText();
  const layout = useStudioLayout();
  const manage = useStudioManage();
  const { currentGame } = useStudioGame();
  const chatRefs = useStudioChat();
  const { isGenerating, reloadLatestBuild, pendingGameUrl, applyPendingGameUrl } = useStudioGeneration();
  const navigate = useLocaleNavigate();
  const { pathname, hash } = useLocation();
  const lock = routeLock(pathname);
  const gameId = currentGame?.id ?? null;
  useStudioRouteEffects(manage, phone);
  useStudioPageGuards();
  useStandaloneRedirect(gameId, manage.standalone);

  const manageOpen = manage.section !== null && manage.standalone === null;
  const mode: StudioMode = manageOpen || layout.phoneManageOpen ? 'manage' : 'build';
  const title = documentTitle(lock, currentGame?.name);
  const reload = () => {
    void (async () => {
      const loaded = await reloadLatestBuild().catch(() => false);
      if (!loaded && pendingGameUrl) applyPendingGameUrl();
      layout.bumpRefresh();
    })();
  };

  const setMode = (next: StudioMode) => {
    if (phone) {
      layout.setPhoneManageOpen(next === 'manage');
      if (next === 'build' && manageOpen) manage.close();
      return;
    }
    if (next === 'manage') {
      if (!manageOpen) manage.open();
      return;
    }
    if (manageOpen) manage.close();
    else if (lock && gameId !== null) {
      layout.setPreviewTab('game');
      void navigate(`/studio/${gameId}`);
    } else if (layout.previewTab === 'world') layout.setPreviewTab('game');
  };
  const fillPrompt = (text: string) => {
    // The chat registers its composer; the pane stays open beside it.
    chatRefs.fillPrompt.current?.(text);
    if (phone) {
      layout.setPhoneManageOpen(false);
      layout.setPhoneTab('chat');
    } else if (layout.chatCollapsed) layout.setChatCollapsed(false);
  };
  const tool = (kind: ToolKind) =>
    kind === 'code'
      ? code
      : (tools[kind] ?? <p className="text-sm text-neutral-500">{tx('manage.placeholder', 'This section is on its way.')}</p>);
  const player = useStudioPlay(currentGame);

  const pane =
    manageOpen && gameId !== null ? (
      <ManagePane
        gameId={gameId}
        section={manage.section!}
        hash={hash}
        onSelect={(s, h) => manage.open(s, h)}
        tool={tool}
        fillPrompt={fillPrompt}
        showNav={!phone}
        onBack={phone ? manage.close : undefined}
        storePath={currentGame ? storePath(currentGame) : null}
        settingsVersion={String(currentGame?.updated_at ?? '')}
        placeContent={places}
        places={placePages}
      />
    ) : null;
  const previewBox = (
    <StudioPreviewBox phone={phone} manageOpen={manageOpen} pane={phone ? null : pane} onReload={reload} media={media} canvas={canvas} />
  );

  return (
    <div className="flex h-dvh min-h-0 flex-col" data-screen={screenTag(lock)} data-mode={mode} data-testid="studio-layout">
      <PageTitle title={tx(title.key, title.fallback, title.name ? { name: title.name } : undefined)} />
      <StudioHeader
        name={currentGame?.name ?? ''}
        phone={phone}
        mode={mode}
        onMode={setMode}
        chatCollapsed={layout.chatCollapsed}
        onToggleChat={() => layout.setChatCollapsed(!layout.chatCollapsed)}
        showModeSwitch
        onPlay={player.play}
        canPlay={gameId !== null}
      />
      {phone ? (
        <PhoneBody
          chat={chat}
          previewBox={previewBox}
          pane={pane}
          manageOpen={manageOpen}
          mode={mode}
          setMode={setMode}
          building={isGenerating}
          hasGame={gameId !== null}
          onPick={(p) => manage.open(p)}
        />
      ) : (
        <DesktopSplit chat={chat} previewBox={previewBox} manageOpen={manageOpen} />
      )}
      <RuntimeErrorBanner onReload={reload} />
      <ArchiveRestoreNotice />
      <CrashNotice />
      {player.overlay && currentGame ? <StudioPlayerOverlay game={currentGame} onClose={player.closeOverlay} /> : null}
    </div>
  );
}

function DesktopSplit({ chat, previewBox, manageOpen }: { chat: ReactNode; previewBox: ReactNode; manageOpen: boolean }) {
  const tx = useStudioText();
  const layout = useStudioLayout();
  const [ratio, setRatio] = useChatRatio();
  const split = useRef<HTMLDivElement | null>(null);
  const startDrag = (e: React.MouseEvent) => {
    e.preventDefault();
    const box = split.current?.getBoundingClientRect();
    if (!box) return;
    const reserve = manageOpen ? MANAGE_RESERVE_PX : 0;
    layout.setResizing(true);
    setDocumentResizing(true);
    const move = (ev: MouseEvent) => setRatio(ratioAt(ev.clientX, box.left, box.width, reserve));
    const up = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
      layout.setResizing(false);
      setDocumentResizing(false);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  };
  const handle = separatorValues(ratio);
  const onHandleKey = (e: React.KeyboardEvent) => {
    const width = split.current?.getBoundingClientRect().width ?? 0;
    const next = ratioAfterKey(e.key, ratio, width, manageOpen ? MANAGE_RESERVE_PX : 0);
    if (next === null) return;
    e.preventDefault();
    setRatio(next);
  };
  return (
    <div ref={split} className="flex min-h-0 flex-1" data-testid="studio-split">
      {!layout.chatCollapsed ? (
        <>
          <section
            className="flex min-h-0 shrink-0 flex-col overflow-y-auto p-4"
            style={{ width: chatWidthCss(ratio, manageOpen), minWidth: 'min(375px, 40vw)' }}
            data-testid="studio-chat"
            data-ratio={ratio.toFixed(3)}
          >
            {chat}
          </section>
          <div
            role="separator"
            aria-orientation="vertical"
            aria-label={tx('layout.resizeChat', 'Resize the chat')}
            aria-valuenow={handle.now}
            aria-valuemin={handle.min}
            aria-valuemax={handle.max}
            tabIndex={0}
            onKeyDown={onHandleKey}
            className="w-1 shrink-0 cursor-col-resize bg-neutral-200 hover:bg-neutral-400"
            onMouseDown={startDrag}
            data-testid="split-handle"
          />
        </>
      ) : null}
      <section className="relative min-h-0 min-w-0 flex-1" data-testid="studio-preview-box">
        {previewBox}
      </section>
    </div>
  );
}

interface PhoneBodyProps {
  chat: ReactNode;
  previewBox: ReactNode;
  pane: ReactNode;
  manageOpen: boolean;
  mode: StudioMode;
  setMode: (mode: StudioMode) => void;
  building: boolean;
  hasGame: boolean;
  onPick: (place: string) => void;
}

function PhoneBody({ chat, previewBox, pane, manageOpen, mode, setMode, building, hasGame, onPick }: PhoneBodyProps) {
  const layout = useStudioLayout();
  const active: PhoneRowTab = mode === 'manage' ? 'manage' : layout.phoneTab === 'chat' ? 'chat' : 'game';
  const select = (tab: PhoneRowTab) => {
    if (tab === 'manage') return setMode('manage');
    setMode('build');
    if (tab === 'chat') return layout.setPhoneTab('chat');
    if (['services', 'assets', 'code'].includes(layout.previewTab)) layout.setPreviewTab('game');
    layout.setPhoneTab('preview');
  };
  const overlay = mode === 'manage' || manageOpen;
  return (
    <>
      <PhoneTabRow active={active} onSelect={select} manageDisabled={!hasGame} building={building} />
      <div className="relative min-h-0 flex-1">
        <section
          className={`absolute inset-0 flex-col overflow-y-auto p-4 ${layout.phoneTab === 'chat' ? 'flex' : 'hidden'}`}
          data-testid="studio-chat"
        >
          {chat}
        </section>
        <section className={`absolute inset-0 ${layout.phoneTab === 'preview' ? 'block' : 'invisible'}`} data-testid="studio-preview-box">
          {previewBox}
        </section>
        {overlay ? (
          <div className="absolute inset-0 z-20 overflow-y-auto bg-white" data-testid="phone-manage">
            {manageOpen ? pane : <ManageNav active={null} onSelect={onPick} omit={['assets', 'code']} fill divider={false} />}
          </div>
        ) : null}
      </div>
    </>
  );
}
