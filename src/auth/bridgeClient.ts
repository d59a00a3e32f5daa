// The page's side of the auth bridge, present only on a game's own address. The
// session tells it about sign-ins and sign-outs; elsewhere there is none.
export interface AuthBridgeClient {
  setToken(token: string): void;
  clearToken(): void;
  forgetGuest(guestId: string): void;
}

let client: AuthBridgeClient | null = null;

export function setAuthBridgeClient(next: AuthBridgeClient | null): void {
  client = next;
}

export function authBridgeClient(): AuthBridgeClient | null {
  return client;
}
