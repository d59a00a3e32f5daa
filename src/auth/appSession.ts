// The page's one session, created at boot so the user check starts together with the
// language and page loads instead of after the first render.
import { api } from '../lib/api/client'; // not the barrel: see session.ts
import { IN_APP_HOST } from '../lib/inApp/inAppHost';
import { localStore } from '../lib/storage';
import { createHostSession, type HostSession } from './hostSession';
import { Session } from './session';

let session: Session | null = null;
let host: HostSession | null = null;

/** In the in-app host: where the application's session message is handed over. */
export function appHostSession(): HostSession {
  host ??= createHostSession(api);
  return host;
}

export function appSession(): Session {
  session ??= new Session({ api, storage: localStore, ...(IN_APP_HOST ? { host: appHostSession() } : {}) });
  return session;
}
