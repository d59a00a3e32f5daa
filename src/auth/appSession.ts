// The page's one session, created at boot so the user check starts together with the
// language and page loads instead of after the first render.
import { api } from '../lib/api/client'; // not the barrel: see session.ts
import { localStore } from '../lib/storage';
import { Session } from './session';

let session: Session | null = null;

export function appSession(): Session {
  session ??= new Session({ api, storage: localStore });
  return session;
}
