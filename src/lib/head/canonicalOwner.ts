// A page that writes its own canonical link (a player page points at its game's store
// address) claims it here, and the language route leaves the canonical link out.
import { useEffect, useSyncExternalStore } from 'react';

let owners = 0;
const listeners = new Set<() => void>();
const emit = () => listeners.forEach((l) => l());

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** True while some mounted page writes its own canonical link. */
export function useCanonicalOwned(): boolean {
  return useSyncExternalStore(
    subscribe,
    () => owners > 0,
    () => false,
  );
}

/** Claims the canonical link for as long as the calling component is mounted. */
export function useOwnCanonical(): void {
  useEffect(() => {
    owners++;
    emit();
    return () => {
      owners--;
      emit();
    };
  }, []);
}
