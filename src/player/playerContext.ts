// The shell's context: what every control around the game reads.
import { createContext, useContext } from 'react';
import type { PublicGame } from './publicGame';

export type Surface = 'play' | 'launch' | 'vanity' | 'preview' | 'studio';
export type PanelId = 'menu' | 'card' | 'settings' | 'comments' | 'chat' | 'build';

export const TRACKED_SURFACES: ReadonlySet<Surface> = new Set(['play', 'vanity', 'launch']);

export interface PlayerLinks {
  home: string;
  discover: string;
  yourGames: string | null;
  profile: string | null;
  store: string | null;
  fullPage: string | null;
}

export interface PlayerSocial {
  liked: boolean;
  likeCount: number;
  likePending: boolean;
  toggleLike(): void;
  following: boolean;
  followPending: boolean;
  /** The last follow toggle failed: the button shows the previous state and says so. */
  followFailed: boolean;
  showFollow: boolean;
  toggleFollow(): void;
  commentCount: number | null;
  chatAvailable: boolean;
}

export interface PlayerShellValue {
  game: PublicGame;
  surface: Surface;
  isPhone: boolean;
  isAuthenticated: boolean;
  isOwner: boolean;
  primaryAction: { kind: 'back'; onClick: () => void } | { kind: 'edit'; href: string } | null;
  social: PlayerSocial;
  panels: {
    open: PanelId | null;
    anchor: HTMLElement | null;
    toggle(id: PanelId, anchor?: HTMLElement | null): void;
    close(options?: { refocusGame?: boolean }): void;
  };
  audio: { volume: number; muted: boolean; setVolume(v: number): void; toggleMute(): void };
  view: { isFullscreen: boolean; canFullscreen: boolean; toggleFullscreen(): void };
  links: PlayerLinks;
  focusGame(): void;
  overlayOpen: boolean;
  pointerLocked: boolean;
  share(): void;
  requestAuth(mode: 'signin' | 'signup'): void;
  reportGame(reason: string, details?: string | null): Promise<void>;
  buildId: string | null;
  onClose?: () => void;
}

export const PlayerShellContext = createContext<PlayerShellValue | null>(null);
export interface PlayerPresence {
  playingNow: number;
  chatUnread: boolean;
}

export const PlayerPresenceContext = createContext<PlayerPresence>({ playingNow: 0, chatUnread: false });

/** Who is playing now and whether chat has unread messages (a cheaper context of its own). */
export function usePlayerPresence(): PlayerPresence {
  return useContext(PlayerPresenceContext);
}

export function usePlayerShell(): PlayerShellValue {
  const value = useContext(PlayerShellContext);
  if (!value) throw new Error('usePlayerShell must be used inside <PlayerShell>');
  return value;
}
