// The desktop program's updates: when to ask, what the user sees, when to install and
// restart. One state record per page, shared by every user of the hook; the record
// is replaced on each change, never mutated. Does nothing outside the desktop program.
import { useSyncExternalStore } from 'react';
import { addBreadcrumb } from '../errorReporting';
import { isDesktop } from './desktopShell';
import { pageText } from '../i18n/pageText';

export type UpdateStatus = 'idle' | 'checking' | 'available' | 'downloading' | 'ready' | 'up-to-date' | 'error';

export interface UpdaterState {
  status: UpdateStatus;
  updateInfo: { version: string; notes: string } | null;
  progress: { downloaded: number; total: number } | null;
  error: string | null;
  manual: boolean;
  dismissed: boolean;
  installed: boolean;
  restarting: boolean;
}

export const FIRST_CHECK_MS = 3000;
export const CHECK_EVERY_MS = 6 * 60 * 60 * 1000;
export const UP_TO_DATE_VISIBLE_MS = 4000;
export const PROGRESS_EVERY_MS = 200;
export const CHECK_FAILED_TEXT = 'Could not check for updates';
export const RESTART_FAILED_TEXT = 'Could not restart. Quit and reopen Korvel to finish the update.';

export type DownloadEvent =
  | { event: 'Started'; data?: { contentLength?: number } }
  | { event: 'Progress'; data?: { chunkLength?: number } }
  | { event: 'Finished'; data?: unknown };

export interface OfferedUpdate {
  version: string;
  body?: string | null;
  download(onEvent: (e: DownloadEvent) => void): Promise<void>;
  install(): Promise<void>;
}

/** What the updater needs of the desktop program; replaced in tests. */
export interface UpdaterBackend {
  check(): Promise<OfferedUpdate | null>;
  relaunch(): Promise<void>;
  userAgent(): string;
  now(): number;
  breadcrumb(crumb: { category: string; level: 'error' | 'warning'; message: string }): void;
}

const bridge = () => import('./nativeBridge');

interface CheckAnswer {
  rid: number;
  version: string;
  body?: string | null;
}

/** The native updater add-on: a check answers a handle the other commands take. */
export const nativeUpdaterBackend: UpdaterBackend = {
  async check() {
    const { invoke, listen } = await bridge();
    const answer = await invoke<CheckAnswer | null>('plugin:updater|check');
    if (!answer) return null;
    const rid = answer.rid;
    return {
      version: answer.version,
      body: answer.body ?? '',
      async download(onEvent) {
        const stop = await listen<{ rid?: number } & DownloadEvent>('updater://download', (e) => {
          if (e.payload?.rid === rid) onEvent(e.payload);
        });
        try {
          await invoke('plugin:updater|download', { rid });
        } finally {
          stop();
        }
      },
      install: () => invoke<void>('plugin:updater|install', { rid }),
    };
  },
  async relaunch() {
    await (await bridge()).invoke('plugin:process|restart');
  },
  userAgent: () => (typeof navigator === 'undefined' ? '' : navigator.userAgent),
  now: () => Date.now(),
  breadcrumb: (crumb) => addBreadcrumb(crumb),
};

const INITIAL: UpdaterState = {
  status: 'idle',
  updateInfo: null,
  progress: null,
  error: null,
  manual: false,
  dismissed: false,
  installed: false,
  restarting: false,
};

let state: UpdaterState = INITIAL;
let offered: OfferedUpdate | null = null;
let inFlight = false;
let scheduled = false;
let timers: Array<ReturnType<typeof setTimeout>> = [];
const subscribers = new Set<() => void>();
let backend: UpdaterBackend = nativeUpdaterBackend;
let desktop = isDesktop;

function set(changes: Partial<UpdaterState>): void {
  state = { ...state, ...changes };
  for (const notify of Array.from(subscribers)) notify();
}

export function getUpdaterState(): UpdaterState {
  return state;
}

export function subscribeUpdater(fn: () => void): () => void {
  subscribers.add(fn);
  return () => subscribers.delete(fn);
}

/** Tests: a fresh module state with the given backend. */
export function resetUpdaterForTests(next: UpdaterBackend, inDesktop = true): void {
  for (const t of timers) clearTimeout(t);
  timers = [];
  state = INITIAL;
  offered = null;
  inFlight = false;
  scheduled = false;
  backend = next;
  desktop = () => inDesktop;
}

export function messageOf(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message) return error.message;
  if (
    typeof error === 'object' &&
    error !== null &&
    typeof (error as { message?: unknown }).message === 'string' &&
    (error as { message: string }).message
  )
    return (error as { message: string }).message;
  if (typeof error === 'string' && error !== '') return error;
  return fallback;
}

// Publishes progress at most every 200 ms, except the first and the last report.
function progressPublisher() {
  let last = -Infinity;
  let first = true;
  return (progress: { downloaded: number; total: number }, final = false) => {
    const now = backend.now();
    if (!first && !final && now - last < PROGRESS_EVERY_MS) return;
    first = false;
    last = now;
    set({ progress: { ...progress } });
  };
}

async function runCheck(manual: boolean): Promise<void> {
  const update = await backend.check();
  if (!update) {
    set({ status: 'up-to-date' });
    if (manual) {
      timers.push(
        setTimeout(() => {
          if (state.status === 'up-to-date') set({ status: 'idle', manual: false });
        }, UP_TO_DATE_VISIBLE_MS),
      );
    } else {
      set({ status: 'idle' });
    }
    return;
  }
  offered = update;
  set({ status: 'available', updateInfo: { version: update.version, notes: update.body ?? '' } });
  set({ status: 'downloading', progress: null });
  const progress = { downloaded: 0, total: 0 };
  const publish = progressPublisher();
  await update.download((e) => {
    if (e.event === 'Started') {
      progress.total = e.data?.contentLength ?? 0;
      publish(progress);
    } else if (e.event === 'Progress') {
      progress.downloaded += e.data?.chunkLength ?? 0;
      publish(progress);
    } else if (e.event === 'Finished') {
      if (progress.total > 0) progress.downloaded = progress.total;
      publish(progress, true);
    }
  });
  // On macOS and Linux installing only prepares the next start: do it at once.
  const ua = backend.userAgent();
  let installed = state.installed;
  if (ua.includes('Mac') || ua.includes('Linux')) {
    await update.install();
    installed = true;
  }
  set({ status: 'ready', installed, manual: state.manual || manual, dismissed: false });
}

export async function checkForUpdates({ manual = false }: { manual?: boolean } = {}): Promise<void> {
  if (!desktop()) return;
  if (inFlight) {
    if (manual) set({ manual: true, dismissed: false });
    return;
  }
  if (state.status === 'ready') {
    if (manual) set({ manual: true, dismissed: false });
    return;
  }
  inFlight = true;
  set({ status: 'checking', manual, dismissed: false, error: null });
  try {
    await runCheck(manual);
  } catch (error) {
    console.error('[updater] update failed', error);
    const kind = manual ? 'manual' : 'background';
    backend.breadcrumb({
      category: 'updater',
      level: manual ? 'error' : 'warning',
      message: `update ${kind} check failed: ${messageOf(error, 'unknown')}`,
    });
    if (manual) set({ status: 'error', error: messageOf(error, pageText('shell', 'updater.checkFailed', CHECK_FAILED_TEXT)) });
    else set({ status: 'idle', progress: null });
  } finally {
    inFlight = false;
  }
}

export function requestUpdateCheck(): Promise<void> {
  return checkForUpdates({ manual: true });
}

export function startAutoUpdater(): void {
  if (!desktop() || scheduled) return;
  scheduled = true;
  timers.push(setTimeout(() => void checkForUpdates(), FIRST_CHECK_MS));
  timers.push(setInterval(() => void checkForUpdates(), CHECK_EVERY_MS) as unknown as ReturnType<typeof setTimeout>);
}

export async function restartToUpdate(): Promise<void> {
  if (state.status !== 'ready') return;
  set({ restarting: true });
  try {
    if (!state.installed && offered) {
      await offered.install();
      set({ installed: true });
    }
    await backend.relaunch();
  } catch (error) {
    console.error('[updater] restart failed', error);
    set({
      restarting: false,
      status: 'error',
      manual: true,
      error: messageOf(error, pageText('shell', 'updater.restartFailed', RESTART_FAILED_TEXT)),
    });
  }
}

export function dismissUpdate(): void {
  if (state.status === 'error' || state.status === 'up-to-date') {
    set({ status: 'idle', manual: false, dismissed: true, error: null });
  } else {
    set({ dismissed: true, manual: false });
  }
}

export function useAutoUpdater() {
  const current = useSyncExternalStore(subscribeUpdater, getUpdaterState, getUpdaterState);
  return {
    ...current,
    checkForUpdates: () => checkForUpdates({ manual: true }),
    restartToUpdate,
    dismiss: dismissUpdate,
  };
}

/** Whether the corner panel shows for a state. */
export function updatePanelVisible(s: UpdaterState): boolean {
  return !s.dismissed && (s.restarting || s.status === 'ready' || (s.manual && s.status !== 'idle'));
}
