// The page's way into native code. The desktop program injects a frozen object
// `window.__KORVEL_INTERNALS__` with `invoke(cmd, args)` (a promise of the JSON answer,
// rejected with the error text) and `listen(event, handler)` (a promise of an unlisten
// function; the handler gets `{event, payload}`). A few lines with no imports: the boot
// holds it (to read launch links before routing) without a chunk request of its own.

export interface NativeEvent<T> {
  event: string;
  payload: T;
}

export type Unlisten = () => void;

interface Internals {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: (e: NativeEvent<unknown>) => void): Promise<Unlisten>;
}

function internals(): Internals {
  const found = (window as unknown as { __KORVEL_INTERNALS__?: Internals }).__KORVEL_INTERNALS__;
  if (!found) throw new Error('the desktop bridge is not available');
  return found;
}

export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return internals().invoke(command, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

export function listen<T = unknown>(event: string, handler: (e: NativeEvent<T>) => void): Promise<Unlisten> {
  try {
    return internals().listen(event, handler as (e: NativeEvent<unknown>) => void);
  } catch (error) {
    return Promise.reject(error);
  }
}
