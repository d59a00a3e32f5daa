// The prompt bar's decisions, kept apart from React: which key does what, what the
// action button means in each agent state, when sending is refused, and the safety hold.
import { StorageKey, StorageKeyFor } from '../../lib/storage/storageKeys';

export type SendKeyPref = 'enter' | 'mod-enter';
export const SEND_KEY_STORAGE = StorageKey.composerSendKey;
export const SEND_KEY_EVENT = 'korvel:composer-send-key';
export const RESTORE_PROMPT_EVENT = 'korvel:restore-prompt';
export const PROMPT_BLOCKED_EVENT = 'korvel:prompt-blocked';
/** The stop button only arms this long after the state turned "stop". */
export const STOP_ARM_MS = 1200;
export const MAX_TEXT_HEIGHT = 220;

export const draftKey = (gameId: number | string) => StorageKeyFor.studioInputDraft(gameId);
export const blockedKey = (draft: string) => StorageKeyFor.promptBlocked(draft);

export function sendKeyOf(stored: string | null | undefined): SendKeyPref {
  return stored === 'mod-enter' ? 'mod-enter' : 'enter';
}

export interface KeyPress {
  key: string;
  shiftKey?: boolean;
  ctrlKey?: boolean;
  metaKey?: boolean;
  isComposing?: boolean;
  keyCode?: number;
}

/** The press of a React keyboard event, as the key rules read it. */
export const pressOf = (e: {
  key: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  keyCode: number;
  nativeEvent: { isComposing: boolean };
}): KeyPress => ({
  key: e.key,
  shiftKey: e.shiftKey,
  ctrlKey: e.ctrlKey,
  metaKey: e.metaKey,
  isComposing: e.nativeEvent.isComposing,
  keyCode: e.keyCode,
});

/** primary: the action; secondary: the note while a run is going; newline: let the key through. */
export type KeyIntent = 'primary' | 'secondary' | 'newline' | 'cancel-edit' | 'none';

export function keyIntent(press: KeyPress, pref: SendKeyPref, editing: boolean): KeyIntent {
  if (press.key === 'Escape') return editing ? 'cancel-edit' : 'none';
  if (press.key !== 'Enter') return 'none';
  // An input method turning keys into text owns Enter until it has committed.
  if (press.isComposing || press.keyCode === 229) return 'none';
  const mod = Boolean(press.ctrlKey || press.metaKey);
  if (pref === 'mod-enter') return mod ? 'primary' : 'newline';
  if (press.shiftKey) return 'newline';
  return mod ? 'secondary' : 'primary';
}

export type ActionState = 'edit' | 'steer' | 'queue' | 'send' | 'stop';

export interface ActionInput {
  editing: boolean;
  running: boolean;
  hasContent: boolean;
  canSteer: boolean;
  remixSetup: boolean;
}

export function actionState(a: ActionInput): ActionState {
  if (a.editing) return 'edit';
  if (a.running) {
    if (a.hasContent) return a.canSteer ? 'steer' : 'queue';
    return a.remixSetup ? 'send' : 'stop';
  }
  return 'send';
}

export interface SteerInput {
  running: boolean;
  steerOnSend: boolean;
  hasSteerHandler: boolean;
  remixSetup: boolean;
}

export const canSteer = (s: SteerInput) => s.running && s.steerOnSend && s.hasSteerHandler && !s.remixSetup;

export interface BlockInput {
  state: ActionState;
  text: string;
  hasContent: boolean;
  uploadsPending: boolean;
  held: boolean;
  loading: boolean;
  disabled: boolean;
  mediaWithoutGame: boolean;
}

/** Whether the action may send (the "stop" state is not a send). */
export function sendAllowed(b: BlockInput): boolean {
  if (b.state === 'stop') return false;
  if (!b.hasContent || b.uploadsPending || b.held || b.loading || b.disabled || b.mediaWithoutGame) return false;
  if (b.state === 'send' && b.text.trim() === '') return false;
  return true;
}

export type SendRoute = 'confirm-edit' | 'steer' | 'refuse-reference-games' | 'note' | 'queue' | 'submit' | 'stop';

/** Where a send goes, by the action state and the key that asked. */
export function sendRoute(
  state: ActionState,
  intent: 'primary' | 'secondary',
  hasNoteHandler: boolean,
  hasReferenceGames: boolean,
): SendRoute {
  if (state === 'edit') return 'confirm-edit';
  if (state === 'stop') return 'stop';
  if (state === 'steer' || state === 'queue') {
    if (intent === 'secondary' && hasNoteHandler) return 'note';
    if (state === 'steer') return hasReferenceGames ? 'refuse-reference-games' : 'steer';
    return 'queue';
  }
  return 'submit';
}

/** 32-bit FNV-1a of the text, as 8 hexadecimal digits. */
export function fnv1a(text: string): string {
  let hash = 2166136261;
  const bytes = new TextEncoder().encode(text);
  for (const byte of bytes) {
    hash ^= byte;
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash.toString(16).padStart(8, '0');
}

export interface SafetyHold {
  key: string;
  message: string | null;
}

export function holdFor(text: string, message: string | null): SafetyHold {
  return { key: fnv1a(text.trim()), message };
}

/** A stored hold, when it is well formed. */
export function parseHold(raw: string | null): SafetyHold | null {
  if (!raw) return null;
  try {
    const v = JSON.parse(raw) as Record<string, unknown>;
    if (typeof v?.key !== 'string' || !/^[0-9a-f]{8}$/.test(v.key)) return null;
    return { key: v.key, message: typeof v.message === 'string' ? v.message : null };
  } catch {
    return null;
  }
}

export const holdApplies = (hold: SafetyHold | null, text: string) =>
  hold !== null && text.trim() !== '' && hold.key === fnv1a(text.trim());

/** `appendPrompt`: after a space, none when the text already ends in white space. */
export function appendText(current: string, added: string): string {
  if (!current) return added;
  return /\s$/.test(current) ? current + added : `${current} ${added}`;
}

/** `addSuggestion`: a new paragraph unless the same paragraph is already there. */
export function addParagraph(current: string, paragraph: string): string {
  const p = paragraph.trim();
  if (!p) return current;
  if (current.split(/\n\s*\n/).some((part) => part.trim() === p)) return current;
  return current.trim() ? `${current.replace(/\s+$/, '')}\n\n${p}` : p;
}

export type PlaceholderKey =
  | 'prompt.placeholder.plan'
  | 'prompt.placeholder.auto'
  | 'prompt.placeholder.trailer'
  | 'prompt.placeholder.canvas'
  | 'prompt.placeholder.build';

export function modePlaceholder(mode: string | null | undefined): PlaceholderKey {
  if (mode === 'plan' || mode === 'talk') return 'prompt.placeholder.plan';
  if (mode === 'auto') return 'prompt.placeholder.auto';
  if (mode === 'trailer') return 'prompt.placeholder.trailer';
  if (mode === 'canvas') return 'prompt.placeholder.canvas';
  return 'prompt.placeholder.build';
}

/** Token counts of 1000 or more as rounded thousands with "k". */
export function tokenCount(n: number): string {
  return n >= 1000 ? `${Math.round(n / 1000)}k` : String(Math.max(0, Math.round(n)));
}

export function gaugeTone(percent: number): 'danger' | 'warning' | 'normal' {
  if (percent >= 85) return 'danger';
  if (percent >= 60) return 'warning';
  return 'normal';
}

/** Shortcuts shown beside the queue menu's choices (Linux keys for the Command key). */
export function menuShortcuts(pref: SendKeyPref): { note: string | null; queue: string } {
  return pref === 'mod-enter' ? { note: null, queue: 'Ctrl+↵' } : { note: 'Ctrl+↵', queue: '↵' };
}

/** The share of the context window in use, in whole percent, or null without a window. */
export function contextPercent(
  usage: { window_tokens?: number | null; used_tokens?: number | null; percent?: number | null } | null,
): number | null {
  if (!usage?.window_tokens) return null;
  return Math.round(usage.percent ?? ((usage.used_tokens ?? 0) / usage.window_tokens) * 100);
}
