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
