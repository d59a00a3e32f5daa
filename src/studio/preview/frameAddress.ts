// The address the preview frame loads: the build address with its remount counter and
// refresh key set through the URL API, so a token or fragment in it stays intact.

export function frameAddress(gameUrl: string | null, remount: number, refreshKey: number): string | null {
  if (!gameUrl) return null;
  try {
    const url = new URL(gameUrl);
    url.searchParams.set('iframe', String(remount));
    url.searchParams.set('refresh', String(refreshKey));
    return url.toString();
  } catch {
    return null;
  }
}

/** The remount counter after the build address changed: it counts changes from one non-empty address to another. */
export function nextRemount(previous: string | null, next: string | null, counter: number): number {
  return previous && next && previous !== next ? counter + 1 : counter;
}

export interface MuteInputs {
  tab: string;
  phone: boolean;
  phoneTab: 'chat' | 'preview';
  playerOpen: boolean;
  manageOpen: boolean;
}

/** The preview is silent whenever the game is not what the user sees. */
export function previewSilenced({ tab, phone, phoneTab, playerOpen, manageOpen }: MuteInputs): boolean {
  return tab !== 'game' || (phone && phoneTab !== 'preview') || playerOpen || manageOpen;
}

/** The volume the frame gets: 0 when silenced, else the shared effective volume. */
export const frameVolume = (effective: number, silenced: boolean): number => (silenced ? 0 : Math.max(0, Math.min(1, effective)));

export interface ReloadPorts {
  reloadLatestBuild: () => Promise<boolean>;
  pendingGameUrl: string | null;
  applyPendingGameUrl: () => void;
  bumpRefresh: () => void;
}

/** "Reload game": a newer build if the server has one, else a waiting one, then a fresh load. */
export async function reloadGame(ports: ReloadPorts): Promise<void> {
  let loaded = false;
  try {
    loaded = await ports.reloadLatestBuild();
  } catch {
    loaded = false;
  }
  if (!loaded && ports.pendingGameUrl) ports.applyPendingGameUrl();
  ports.bumpRefresh();
}
