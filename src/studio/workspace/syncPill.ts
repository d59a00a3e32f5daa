// The sync pill of the status bar: the first row of the table that matches the state.
import type { MirrorProgress, SyncStatus } from '../../lib/sync/types';

export type PillKind = 'bad' | 'busy' | 'ok';

export interface SyncPill {
  kind: PillKind;
  color: string;
  pulse: boolean;
  /** Locale key, English text and its values. */
  key: string;
  text: string;
  vars?: Record<string, unknown>;
  /** Whether a click runs a new mirror pass (failed files) or reconnects. */
  retry?: 'mirror' | 'reconnect';
}

const RED = '#F87171';
const AMBER = '#FBBF24';
const GREEN = '#34D399';

export function syncPillOf(state: {
  status: SyncStatus;
  mirrorErrors: readonly string[] | null;
  mirrorProgress: MirrorProgress | null;
}): SyncPill | null {
  const failed = state.mirrorErrors?.length ?? 0;
  if (failed > 0) {
    return {
      kind: 'bad',
      color: RED,
      pulse: false,
      key: 'codeWorkspace.pill.failed',
      text: '{{count}} files failed to sync — retry',
      vars: { count: failed },
      retry: 'mirror',
    };
  }
  switch (state.status) {
    case 'error':
      return { kind: 'bad', color: RED, pulse: false, key: 'codeWorkspace.pill.error', text: 'Sync error — retry', retry: 'reconnect' };
    case 'degraded':
      return { kind: 'bad', color: RED, pulse: false, key: 'codeWorkspace.pill.stuck', text: 'Sync stuck — retry', retry: 'reconnect' };
    case 'disconnected':
      return { kind: 'bad', color: RED, pulse: true, key: 'codeWorkspace.pill.reconnecting', text: 'Reconnecting…', retry: 'reconnect' };
    case 'snapshotting':
      return { kind: 'busy', color: AMBER, pulse: true, key: 'codeWorkspace.pill.loading', text: 'Loading project files…' };
    case 'connecting':
      return { kind: 'busy', color: AMBER, pulse: true, key: 'codeWorkspace.pill.connecting', text: 'Connecting…' };
    case 'connected': {
      const p = state.mirrorProgress;
      if (!p) return { kind: 'ok', color: GREEN, pulse: false, key: 'codeWorkspace.pill.synced', text: 'Synced' };
      const done = p.downloaded + p.skipped;
      const percent = Math.min(100, Math.round((done / Math.max(1, p.total)) * 100));
      return {
        kind: 'busy',
        color: AMBER,
        pulse: true,
        key: 'codeWorkspace.pill.mirroring',
        text: 'Mirroring {{done}}/{{total}} ({{percent}}%)',
        vars: { done, total: p.total, percent },
      };
    }
    default:
      return null;
  }
}
