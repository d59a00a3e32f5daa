// A new game's first prompt, handed from the page that opened the studio. It is sent
// once per history entry: a reload of the same entry finds the entry's key used and
// sends nothing again.
import { StorageKey } from '../../lib/storage';
import type { Core } from './context';
import type { SendOptions } from './dispatch';
import { sendMessage } from './dispatch';
import { nowIso } from './context';
import { patch } from './state';

export const PENDING_KEY = 'drevik_pending_creation';
export const CONSUMED_KEY = 'drevik_handoff_consumed';

export interface PendingCreation {
  message: string;
  options: SendOptions;
  holdId: string;
}

const usedKeys = new Set<string>();
const confirmedHolds = new Set<string>();

function holdId(now: number): string {
  return `${now.toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
}

function readPending(core: Core): PendingCreation | null {
  const raw = core.ports.session.get(PENDING_KEY);
  if (!raw) return null;
  try {
    const value = JSON.parse(raw) as PendingCreation;
    return typeof value?.message === 'string' && typeof value.holdId === 'string' ? value : null;
  } catch {
    return null;
  }
}

/** Decides the pending creation of a studio opened without a game. */
export function takeHandoff(
  core: Core,
  initialPrompt: string | undefined,
  options: SendOptions,
  locationKey: string | null,
): PendingCreation | null {
  if (core.gameId !== null) return null;
  if (!initialPrompt) return readPending(core);
  const key = locationKey || 'default';
  if (usedKeys.has(key) || core.ports.session.get(CONSUMED_KEY) === key) return readPending(core);
  usedKeys.add(key);
  core.ports.session.set(CONSUMED_KEY, key);
  const pending: PendingCreation = {
    message: initialPrompt,
    options: { ...options, source: 'initial-prompt' },
    holdId: holdId(core.ports.now()),
  };
  core.ports.session.set(PENDING_KEY, JSON.stringify(pending));
  return pending;
}

export function confirmPlatformTier(core: Core, pending: PendingCreation, tier: 'web' | 'desktop'): void {
  core.ports.session.remove(PENDING_KEY);
  if (confirmedHolds.has(pending.holdId)) return;
  confirmedHolds.add(pending.holdId);
  const t = core.ports.t;
  const initial = pending.options.source === 'initial-prompt';
  if (initial) {
    patch(core.store, {
      messages: [
        { role: 'user', content: pending.message, timestamp: nowIso(core), message_type: 'text' },
        {
          role: 'assistant',
          content: t('agent.startingBuild'),
          timestamp: nowIso(core),
          message_type: 'generation',
          session_id: 'seed',
          metadata: { status: 'in_progress', summary: t('agent.preparingBuild'), steps: [], activity_log: [], session_id: 'seed' },
        },
      ],
      isGenerating: true,
    });
    core.ports.funnel?.step('studio_initial_autosend');
  }
  void sendMessage(core, pending.message, { ...pending.options, platformTier: tier, __optimisticAlreadySeeded: initial });
}

export function cancelPendingCreation(core: Core, pending: PendingCreation | null): void {
  core.ports.session.remove(PENDING_KEY);
  if (pending) core.ports.local.set(StorageKey.dashboardInputDraft, pending.message);
  core.ports.navigate('/create');
}
