// The manage badge store: {shown, waiting}, set by the community place. While `shown` is
// false the community place lists no pages; `waiting` counts on its Comments item.
import { useSyncExternalStore } from 'react';

export interface ManageBadges {
  shown: boolean;
  waiting: number;
}

let current: ManageBadges = { shown: false, waiting: 0 };
const listeners = new Set<() => void>();

export const manageBadges = {
  get: () => current,
  set: (next: Partial<ManageBadges>) => {
    const merged = { ...current, ...next };
    if (merged.shown === current.shown && merged.waiting === current.waiting) return;
    current = merged;
    for (const l of listeners) l();
  },
  subscribe: (l: () => void) => {
    listeners.add(l);
    return () => listeners.delete(l);
  },
};

export const useManageBadges = (): ManageBadges => useSyncExternalStore(manageBadges.subscribe, manageBadges.get);

/** The count a page item shows: the waiting comments on "community" when above 0. */
export const pageBadge = (page: string, badges: ManageBadges): number | null =>
  page === 'community' && badges.waiting > 0 ? badges.waiting : null;
