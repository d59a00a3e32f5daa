// The controls around the game: a small rail at the right edge (menu, favourite,
// settings) and the panels it opens (the Korvel menu and the settings with sound and
// fullscreen).
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { ChatIcon, Toggle } from '../components/kit';
import { AboutCard, ChatSlot, ProblemForm } from './PlayerCards';
import { usePlayerPresence, usePlayerShell, type PanelId } from './playerContext';
import { PlayLink } from './PlayerScreens';
import { usePlayTexts } from './texts';

const railButton =
  'flex h-10 w-10 items-center justify-center rounded-full bg-black/60 text-white hover:bg-black/80 focus-visible:outline focus-visible:outline-2 focus-visible:outline-white';

function RailButton({ id, label, children }: { id: PanelId; label: string; children: ReactNode }) {
  const { panels } = usePlayerShell();
  return (
    <button
      type="button"
      className={railButton}
      aria-label={label}
      title={label}
      aria-expanded={panels.open === id}
      onClick={(e) => panels.toggle(id, e.currentTarget)}
    >
      {children}
    </button>
  );
}

/** A count under a rail button: compact, at most one fraction digit; none unless positive. */
export function railCount(n: number | null | undefined, language: string): string | null {
  if (typeof n !== 'number' || !Number.isFinite(n) || n <= 0) return null;
  try {
    return new Intl.NumberFormat(language, { notation: 'compact', maximumFractionDigits: 1 }).format(n);
  } catch {
    return String(n);
  }
}

function FavoriteButton() {
  const t = usePlayTexts();
  const { i18n } = useTranslation();
  const { social } = usePlayerShell();
  const count = railCount(social.likeCount, i18n?.language ?? 'en');
  const label = count ? t('rail.favoriteCount', { count }) : t('rail.favorite');
  return (
    <div className="flex flex-col items-center">
      <button
        type="button"
        className={`${railButton} ${social.liked ? 'text-rose-400' : ''}`}
        aria-label={label}
        aria-pressed={social.liked}
        title={social.liked ? t('rail.favorited') : label}
        onClick={() => social.toggleLike()}
      >
        <span aria-hidden="true">{social.liked ? '♥' : '♡'}</span>
      </button>
      {count && (
        <span aria-hidden="true" className="mt-0.5 text-[11px] text-white/80 tabular-nums">
          {count}
        </span>
      )}
    </div>
  );
}

function ChatButton() {
  const t = usePlayTexts();
  const { i18n } = useTranslation();
  const { panels } = usePlayerShell();
  const { playingNow, chatUnread } = usePlayerPresence();
  const count = playingNow >= 2 ? railCount(playingNow, i18n?.language ?? 'en') : null;
  const dot = chatUnread && panels.open !== 'chat';
  const label = count ? t(dot ? 'rail.chatCountUnread' : 'rail.chatCount', { count }) : t(dot ? 'rail.chatUnread' : 'rail.chat');
  return (
    <div className="relative flex flex-col items-center">
      <RailButton id="chat" label={label}>
        <ChatIcon width={18} height={18} aria-hidden="true" />
      </RailButton>
      {dot && <span aria-hidden="true" className="absolute right-0 top-0 h-2.5 w-2.5 rounded-full bg-emerald-400" />}
      {count && (
        <span aria-hidden="true" className="mt-0.5 text-[11px] text-emerald-300 tabular-nums">
          {count}
        </span>
      )}
    </div>
  );
}

export function PlayerRail() {
  const t = usePlayTexts();
  const { pointerLocked, social, game } = usePlayerShell();
  if (pointerLocked) return null;
  return (
    <nav className="absolute right-2 top-1/2 z-20 flex -translate-y-1/2 flex-col gap-2" aria-label={t('panel.menu')}>
      <RailButton id="menu" label={t('panel.menu')}>
        <span aria-hidden="true" className="text-lg font-bold">
          K
        </span>
      </RailButton>
      <RailButton id="card" label={t('rail.about')}>
        <span aria-hidden="true" className="text-sm font-semibold">
          {(game.user ?? '?').slice(0, 1).toUpperCase()}
        </span>
      </RailButton>
      <FavoriteButton />
      {social.chatAvailable && <ChatButton />}
      <RailButton id="settings" label={t('panel.settings')}>
        <span aria-hidden="true">⚙</span>
      </RailButton>
    </nav>
  );
}

const PANEL_WIDTH: Partial<Record<PanelId, string>> = { menu: 'w-[240px]', card: 'w-[300px]', settings: 'w-[280px]' };

function Panel({ id, label, children }: { id: PanelId; label: string; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  const { panels } = usePlayerShell();
  const t = usePlayTexts();
  useEffect(() => ref.current?.focus(), []);
  return (
    <div
      ref={ref}
      role="dialog"
      aria-label={label}
      tabIndex={-1}
      className={`absolute right-14 top-1/2 z-30 ${PANEL_WIDTH[id] ?? 'w-[280px]'} max-h-[80vh] max-w-[calc(100vw-80px)] -translate-y-1/2 overflow-y-auto rounded-xl bg-neutral-900/95 p-4 text-white shadow-xl outline-none`}
    >
      <div className="mb-3 flex items-center justify-between">
        <h2 className="text-sm font-semibold">{label}</h2>
        <button type="button" className="text-sm text-white/70 hover:text-white" onClick={() => panels.close()}>
          {t('panel.close')}
        </button>
      </div>
      {children}
    </div>
  );
}

function MenuPanel() {
  const t = usePlayTexts();
  const { links, isAuthenticated, surface, onClose, requestAuth } = usePlayerShell();
  const item = 'block rounded px-2 py-1.5 hover:bg-white/10';
  return (
    <Panel id="menu" label={t('panel.menu')}>
      <PlayLink to={links.home} className={item}>
        {t('menu.home')}
      </PlayLink>
      <PlayLink to={links.discover} className={item}>
        {t('menu.discover')}
      </PlayLink>
      {links.yourGames && (
        <PlayLink to={links.yourGames} className={item}>
          {t('menu.yourGames')}
        </PlayLink>
      )}
      {links.fullPage && (
        <a href={links.fullPage} target="_blank" rel="noopener noreferrer" className={item}>
          {t('menu.openFullPage')}
        </a>
      )}
      {surface === 'studio' && onClose && (
        <button type="button" className={`${item} w-full text-left`} onClick={onClose}>
          {t('menu.backToEditing')}
        </button>
      )}
      {!isAuthenticated && (
        <>
          <button type="button" className={`${item} w-full text-left`} onClick={() => requestAuth('signin')}>
            {t('menu.signIn')}
          </button>
          <button type="button" className={`${item} w-full text-left`} onClick={() => requestAuth('signup')}>
            {t('menu.signUp')}
          </button>
        </>
      )}
    </Panel>
  );
}

function SettingsPanel() {
  const t = usePlayTexts();
  const { audio, view } = usePlayerShell();
  const [problem, setProblem] = useState(false);
  const percent = Math.round((audio.muted ? 0 : audio.volume) * 100);
  if (problem)
    return (
      <Panel id="settings" label={t('problem.row')}>
        <ProblemForm onBack={() => setProblem(false)} />
      </Panel>
    );
  return (
    <Panel id="settings" label={t('panel.settings')}>
      <h3 className="mb-2 text-xs uppercase tracking-wide text-white/60">{t('settings.sound')}</h3>
      <div className="mb-3 flex items-center justify-between">
        <span id="player-sound-on">{t('settings.soundOn')}</span>
        <Toggle checked={!audio.muted && audio.volume > 0} onCheckedChange={() => audio.toggleMute()} labelledby="player-sound-on" />
      </div>
      <label className="mb-4 flex items-center gap-3">
        <span>{t('settings.volume')}</span>
        <input
          type="range"
          min={0}
          max={100}
          step={1}
          value={percent}
          onChange={(e) => audio.setVolume(Number(e.target.value) / 100)}
          className="flex-1"
        />
        <span className="w-10 text-right tabular-nums">{percent}%</span>
      </label>
      {view.canFullscreen && (
        <>
          <h3 className="mb-2 text-xs uppercase tracking-wide text-white/60">{t('settings.view')}</h3>
          <div className="flex items-center justify-between">
            <span id="player-fullscreen">{t('settings.fullscreen')}</span>
            <Toggle checked={view.isFullscreen} onCheckedChange={() => view.toggleFullscreen()} labelledby="player-fullscreen" />
          </div>
        </>
      )}
      <button type="button" className="mt-3 block w-full rounded px-2 py-1.5 text-left hover:bg-white/10" onClick={() => setProblem(true)}>
        {t('problem.row')}
      </button>
    </Panel>
  );
}

/** The panels this player can show; the others come with their own controls. */
export const SHOWN_PANELS: ReadonlySet<PanelId> = new Set(['menu', 'card', 'settings', 'chat']);

/** The chat: a tall panel with its own header, centred beside the rail. */
function ChatPopover() {
  const t = usePlayTexts();
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => ref.current?.focus(), []);
  return (
    <div
      ref={ref}
      role="dialog"
      aria-label={t('rail.chat')}
      tabIndex={-1}
      className="absolute right-14 top-1/2 z-30 h-[min(80vh,720px)] w-[380px] max-w-[calc(100vw-80px)] -translate-y-1/2 overflow-hidden rounded-xl shadow-xl outline-none"
    >
      <ChatSlot />
    </div>
  );
}

export function PlayerPanel() {
  const t = usePlayTexts();
  const { panels, game, social } = usePlayerShell();
  if (panels.open === 'menu') return <MenuPanel />;
  if (panels.open === 'settings') return <SettingsPanel />;
  if (panels.open === 'card')
    return (
      <Panel id="card" label={game.name ?? t('rail.about')}>
        <AboutCard />
      </Panel>
    );
  if (panels.open === 'chat' && social.chatAvailable) return <ChatPopover />;
  return null;
}
