// The pending new-game hand-off: what another page left for the create home, in router
// state or in session storage. Router state wins; a storage value is removed when it is
// read and also when the same key came in router state.
import { sessionStore, StorageKey, type SafeStorage } from '../../lib/storage';
import type { RunMode } from '../../studio/studioHandoff';

const RUN_MODES: readonly string[] = ['agent', 'plan', 'loop'];

export interface Handoff {
  prompt: string | null;
  styleImageSrc: string | null;
  runMode: RunMode | null;
  tier: string | null;
  welcomeMessage: string | null;
  /** What the create band already uploaded: it goes with the next send. */
  handed: HandedAttachments;
}

/** References and assets uploaded on another page, handed over by address and id. */
export interface HandedAttachments {
  styleRefs: string[];
  omniRef: string | null;
  assetIds: number[];
}

export const NO_HANDED: HandedAttachments = { styleRefs: [], omniRef: null, assetIds: [] };

export const hasHanded = (h: HandedAttachments) => h.styleRefs.length > 0 || h.omniRef !== null || h.assetIds.length > 0;

// `planFirst` follows the run mode, so it is consumed with the band's other keys.
export const HANDOFF_STATE_KEYS = [
  'prompt',
  'styleImageSrc',
  'runMode',
  'tier',
  'welcomeMessage',
  'planFirst',
  'styleRefs',
  'omniRef',
  'assetIds',
] as const;

const str = (v: unknown) => (typeof v === 'string' && v !== '' ? v : null);
const strings = (v: unknown) => (Array.isArray(v) ? [...new Set(v.filter((x): x is string => typeof x === 'string' && x !== ''))] : []);
const ids = (v: unknown) => (Array.isArray(v) ? [...new Set(v.filter((x): x is number => Number.isSafeInteger(x) && x > 0))] : []);
const mode = (v: unknown): RunMode | null => (typeof v === 'string' && RUN_MODES.includes(v) ? (v as RunMode) : null);

function take(store: SafeStorage, key: string): string | null {
  const value = store.get(key);
  if (value !== null) store.remove(key);
  return value;
}

/** Reads and consumes the hand-off; gives the router state left once its keys are removed. */
export function readHandoff(state: unknown, store: SafeStorage = sessionStore): { handoff: Handoff; rest: Record<string, unknown> | null } {
  const s = state && typeof state === 'object' && !Array.isArray(state) ? (state as Record<string, unknown>) : {};
  const storedPrompt = take(store, StorageKey.pendingPrompt);
  const storedImage = take(store, StorageKey.pendingStyleImage);
  const storedMode = take(store, StorageKey.pendingRunMode);
  const handoff: Handoff = {
    prompt: str(s.prompt) ?? str(storedPrompt),
    styleImageSrc: str(s.styleImageSrc) ?? str(storedImage),
    runMode: mode(s.runMode) ?? mode(storedMode),
    tier: str(s.tier),
    welcomeMessage: str(s.welcomeMessage),
    handed: { styleRefs: strings(s.styleRefs), omniRef: str(s.omniRef), assetIds: ids(s.assetIds) },
  };
  const rest: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(s)) if (!(HANDOFF_STATE_KEYS as readonly string[]).includes(k)) rest[k] = v;
  return { handoff, rest: Object.keys(rest).length ? rest : null };
}

/** Leaves a hand-off for the create home (other pages call this before sending the user there). */
export function writePendingHandoff(
  prompt: string,
  styleImageSrc: string | null,
  runMode: string,
  store: SafeStorage = sessionStore,
): void {
  store.set(StorageKey.pendingPrompt, prompt);
  if (styleImageSrc) store.set(StorageKey.pendingStyleImage, styleImageSrc);
  else store.remove(StorageKey.pendingStyleImage);
  if (runMode !== 'agent' && RUN_MODES.includes(runMode)) store.set(StorageKey.pendingRunMode, runMode);
  else store.remove(StorageKey.pendingRunMode);
}

/** What the create band hands to the create home: the trimmed prompt and the options beside it. */
export interface CreateBandState {
  prompt: string;
  runMode: string;
  planFirst: boolean;
  styleRefs: string[];
  omniRef?: string;
  assetIds: number[];
  tier?: string;
}

export function createBandState(
  text: string,
  o: { runMode: string; styleRefs: string[]; omniRef?: string; assetIds: number[]; tier?: string },
): CreateBandState {
  const state: CreateBandState = {
    prompt: text.trim(),
    runMode: o.runMode,
    planFirst: o.runMode === 'plan',
    styleRefs: o.styleRefs,
    assetIds: o.assetIds,
  };
  if (o.omniRef) state.omniRef = o.omniRef;
  if (o.tier) state.tier = o.tier;
  return state;
}
