// A storage wrapper that survives a browser refusing storage (private modes, full
// quota, disabled cookies): what the page could not store is kept in memory so the
// page still reads back its own writes for its lifetime.

export interface SetOptions {
  /** On a failed write, leave a value the browser already holds in force. */
  keepStored?: boolean;
}

export interface SafeStorage {
  get(key: string): string | null;
  set(key: string, value: string, options?: SetOptions): void;
  remove(key: string): void;
  isPersistent(key: string): boolean;
  /** Reads a JSON value; unparsable or missing values give null. */
  getJson<T>(key: string): T | null;
  setJson(key: string, value: unknown, options?: SetOptions): void;
}

const REMOVED = Symbol('removed');
type FallbackValue = string | typeof REMOVED;

/** `resolve` gives the browser storage, or throws/returns null when unavailable. */
export function createSafeStorage(resolve: () => Storage | null | undefined): SafeStorage {
  const fallback = new Map<string, FallbackValue>();

  const backing = (): Storage | null => {
    try {
      return resolve() ?? null;
    } catch {
      return null;
    }
  };

  const get = (key: string): string | null => {
    if (fallback.has(key)) {
      const held = fallback.get(key)!;
      return held === REMOVED ? null : held;
    }
    try {
      return backing()?.getItem(key) ?? null;
    } catch {
      return null;
    }
  };

  const set = (key: string, value: string, options: SetOptions = {}): void => {
    const store = backing();
    try {
      if (!store) throw new Error('storage unavailable');
      store.setItem(key, value);
      fallback.delete(key);
      return;
    } catch {
      // fall through: keep the value in memory
    }
    if (options.keepStored) {
      let stored: string | null = null;
      try {
        stored = store?.getItem(key) ?? null;
      } catch {
        stored = null;
      }
      if (stored !== null) {
        fallback.delete(key);
        return;
      }
    } else {
      try {
        store?.removeItem(key);
      } catch {
        // the stale value cannot be removed either; the memory value wins on reads
      }
    }
    fallback.set(key, value);
  };

  const remove = (key: string): void => {
    const store = backing();
    let removed = false;
    try {
      if (store) {
        store.removeItem(key);
        removed = true;
      }
    } catch {
      removed = false;
    }
    if (removed) fallback.delete(key);
    else fallback.set(key, REMOVED);
  };

  const isPersistent = (key: string): boolean => {
    if (fallback.has(key)) return false;
    return backing() !== null && probe(backing()!);
  };

  return {
    get,
    set,
    remove,
    isPersistent,
    getJson<T>(key: string): T | null {
      const text = get(key);
      if (text === null) return null;
      try {
        return JSON.parse(text) as T;
      } catch {
        return null;
      }
    },
    setJson(key: string, value: unknown, options?: SetOptions) {
      set(key, JSON.stringify(value), options);
    },
  };
}

function probe(store: Storage): boolean {
  try {
    void store.length;
    return true;
  } catch {
    return false;
  }
}

/** Local storage of the page. */
export const localStore = createSafeStorage(() => (typeof window === 'undefined' ? null : window.localStorage));
/** Session storage of the page. */
export const sessionStore = createSafeStorage(() => (typeof window === 'undefined' ? null : window.sessionStorage));
