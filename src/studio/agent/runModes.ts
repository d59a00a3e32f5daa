// Run modes (how the agent works) and model tiers (which model family does the work):
// the picker's choices, the mode in effect and the tier resolution.
import type { AgentTextKey } from './texts';

export type RunModeId = 'auto' | 'agent' | 'plan' | 'talk' | 'trailer' | 'canvas';

export interface RunModeInfo {
  id: Exclude<RunModeId, 'talk'>;
  label: AgentTextKey;
  icon: string;
  working: string;
  colour: 'neutral' | 'success' | 'attention' | 'accent';
}

export const RUN_MODES: Record<RunModeInfo['id'], RunModeInfo> = {
  auto: { id: 'auto', label: 'agent.runModeAuto', icon: 'compass', working: 'thinking', colour: 'neutral' },
  agent: { id: 'agent', label: 'agent.runModeAgent', icon: 'wand-magic-sparkles', working: 'building', colour: 'success' },
  plan: { id: 'plan', label: 'agent.runModePlan', icon: 'lightbulb-on', working: 'planning', colour: 'attention' },
  trailer: { id: 'trailer', label: 'agent.runModeTrailer', icon: 'film', working: 'trailer', colour: 'accent' },
  canvas: { id: 'canvas', label: 'agent.runModeCanvas', icon: 'paintbrush', working: 'canvas', colour: 'accent' },
};

export const modeInfo = (id: RunModeId): RunModeInfo => RUN_MODES[id === 'talk' ? 'plan' : id];
export const isMediaMode = (id: string | null | undefined) => id === 'trailer' || id === 'canvas';

/** The modes the picker offers. */
export function offeredModes(orchestration: boolean): RunModeInfo['id'][] {
  return orchestration ? ['auto', 'agent', 'plan'] : ['agent', 'plan'];
}

export interface ModeChoice {
  planMode: boolean;
  buildPicked: boolean;
}

export function modeInEffect(choice: ModeChoice, autoOffered: boolean, locked?: RunModeId | null): RunModeId {
  if (locked) return locked;
  if (choice.planMode) return 'plan';
  if (autoOffered) return choice.buildPicked ? 'agent' : 'auto';
  return 'agent';
}

export function pickMode(mode: RunModeId): ModeChoice {
  if (mode === 'plan' || mode === 'talk') return { planMode: true, buildPicked: false };
  if (mode === 'agent') return { planMode: false, buildPicked: true };
  return { planMode: false, buildPicked: false };
}

/** The starting choice of a game from its saved mode; null when nothing applies. */
export function startingMode(saved: string | null | undefined, autoOffered: boolean): ModeChoice | null {
  if (!saved && !autoOffered) return null;
  if (saved === 'plan' || saved === 'talk') return { planMode: true, buildPicked: false };
  return { planMode: false, buildPicked: false };
}

/** The value saved on the game for a picked mode. */
export function savedModeValue(mode: RunModeId): string {
  if (mode === 'talk') return 'plan';
  if (mode === 'auto' || isMediaMode(mode)) return '';
  return mode;
}

/** The mode shown for the running run (or the one being started). */
export function activeRunMode(
  running: boolean,
  statusMode: string | null | undefined,
  startedMode: string | null | undefined,
  gameDefault: string | null | undefined,
): string | null {
  if (!running) return null;
  return statusMode || startedMode || gameDefault || null;
}

export interface TierEntry {
  key: string;
  label: string;
  default?: boolean;
  model_id?: string;
}

export const BUILT_IN_TIERS: TierEntry[] = [
  { key: 'balanced', label: 'Balanced' },
  { key: 'premium', label: 'Premium', default: true },
];

export function catalogueDefault(tiers: readonly TierEntry[]): string {
  const marked = tiers.find((t) => t.default);
  if (marked) return marked.key;
  for (const k of ['premium', 'zarvane']) if (tiers.some((t) => t.key === k)) return k;
  return tiers[0]?.key ?? 'premium';
}

export function resolveTier(key: string | null | undefined, tiers: readonly TierEntry[]): string {
  const has = (k: string) => tiers.some((t) => t.key === k);
  const trimmed = (key ?? '').trim();
  if (trimmed && has(trimmed)) return trimmed;
  const lower = trimmed.toLowerCase();
  if (lower === 'fast' && has('quellin-flash')) return 'quellin-flash';
  if (lower === 'smart' && has('quellin-35')) return 'quellin-35';
  if (['fast', 'smart', 'tobble'].includes(lower) && has('balanced')) return 'balanced';
  return catalogueDefault(tiers);
}

export interface TierUser {
  experiments?: { web_model_picker?: unknown; orchestration?: unknown };
  can_use_legacy_models?: boolean;
  web_model_tiers?: TierEntry[];
  legacy_model_tiers?: TierEntry[];
}

export interface TierPicker {
  arm: unknown;
  picker: 'catalog' | 'hidden';
  tiers: TierEntry[];
  defaultTierKey: string;
  engineKind: string | null;
  ready: boolean;
}

export function tierPicker(user: TierUser | null | undefined, engineKind: string | null | undefined): TierPicker {
  const arm = user?.experiments?.web_model_picker;
  const webTiers = user?.web_model_tiers?.length ? user.web_model_tiers : BUILT_IN_TIERS;
  if (!engineKind)
    return { arm, picker: 'hidden', tiers: webTiers, defaultTierKey: catalogueDefault(webTiers), engineKind: null, ready: false };
  const legacy = engineKind === 'godot' && user?.can_use_legacy_models === true;
  const tiers = legacy && user?.legacy_model_tiers?.length ? user.legacy_model_tiers : webTiers;
  const shown = arm === 'named' || legacy;
  return {
    arm,
    picker: shown ? 'catalog' : 'hidden',
    tiers,
    defaultTierKey: legacy ? 'zarvane' : catalogueDefault(webTiers),
    engineKind,
    ready: true,
  };
}

export const tierStorageKey = (gameId: string | number | null) =>
  gameId === null ? 'model-picker:web:dashboard' : `model-picker:web:studio:${gameId}`;

/** The tier in effect: game, then initial, then remembered, then the default. */
export function tierInEffect(
  picker: TierPicker,
  gameTier: string | null | undefined,
  initialTier: string | null | undefined,
  remembered: string | null | undefined,
): string {
  const first = [gameTier, initialTier, remembered].find((k) => typeof k === 'string' && k.trim() !== '');
  return first ? resolveTier(first, picker.tiers) : resolveTier(picker.defaultTierKey, picker.tiers);
}

/** Calls `save` once, `delayMs` after the last change, unless the value is the saved one. */
export function debouncedSaver<T>(save: (value: T) => void, delayMs = 300) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let saved: T | undefined;
  return {
    setSaved(value: T) {
      saved = value;
    },
    change(value: T) {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        if (value === saved) return;
        saved = value;
        save(value);
      }, delayMs);
    },
    cancel() {
      if (timer) clearTimeout(timer);
      timer = null;
    },
  };
}
