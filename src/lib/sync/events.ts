// The sync session's event names, and which of them carry the game in an envelope
// ({game_id, payload}) rather than a bare payload.

/** The events the provider listens to, in the order it registers them. */
export const SYNC_EVENTS = [
  'sync://connected',
  'sync://disconnected',
  'sync://snapshot_start',
  'sync://snapshot_entry',
  'sync://snapshot_complete',
  'sync://patch',
  'sync://delete',
  'sync://agent_state',
  'sync://file_content',
  'sync://file_mirrored',
  'sync://auth_expired',
  'sync://kept_local_copy',
  'sync://degraded',
  'sync://ack',
  'sync://conflict',
  'sync://local_change',
  'sync://local_delete',
  'sync://error',
] as const;

// Connection state, token expiry, degradation and the mirror folder's own edits name no game.
const BARE: ReadonlySet<string> = new Set([
  'sync://connected',
  'sync://disconnected',
  'sync://auth_expired',
  'sync://degraded',
  'sync://local_change',
  'sync://local_delete',
]);

export const ENVELOPED: ReadonlySet<string> = new Set(SYNC_EVENTS.filter((name) => !BARE.has(name)));
