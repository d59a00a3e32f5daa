// Browser push. The push back end has no configuration in this build, so push is
// unavailable everywhere: the support check says so, nothing registers a service
// worker, and bringing a stored registration up to date does nothing.
export type PushSupport = 'supported' | 'unsupported';

export function pushSupport(): PushSupport {
  return 'unsupported';
}

/** Asked 6 s after sign-in when a registration is stored; nothing to update here. */
export async function refreshPushRegistration(): Promise<void> {
  // Without a configured back end there is no subscription to renew.
}

/** This browser's notifications as the settings rows show them. */
export type BrowserPushState = 'enabled' | 'granted' | 'default' | 'denied' | 'unsupported';

/** The web-push operations the settings rows use; replaced in tests. */
export interface BrowserPush {
  state(): Promise<BrowserPushState>;
  enable(): Promise<void>;
  disable(): Promise<void>;
}

/**
 * Without a configured push back end every browser reads as unsupported, so the rows
 * offer no switch and enabling or disabling has nothing to do.
 */
export const browserPush: BrowserPush = {
  state: async () => (pushSupport() === 'unsupported' ? 'unsupported' : permissionState()),
  enable: async () => {},
  disable: async () => {},
};

function permissionState(): BrowserPushState {
  if (typeof Notification === 'undefined') return 'unsupported';
  return Notification.permission === 'granted' ? 'granted' : Notification.permission === 'denied' ? 'denied' : 'default';
}
