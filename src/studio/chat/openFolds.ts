// The open run folds of each game: one home for the page's life, which the transcript
// reads through a subscription. Folds are kept per run, so opening one changes only its
// own run's set and the rows of every other run are reused as they are.
import { useSyncExternalStore } from 'react';
import { BoundedStore } from './boundedStore';

export type OpenFolds = ReadonlyMap<string, ReadonlySet<string>>;

const NONE: OpenFolds = new Map();
const store = new BoundedStore<OpenFolds>(2000);
const listeners = new Set<() => void>();

export const foldStoreKey = (gameId: number | null) => `run-folds:${gameId ?? 'new'}`;

export const openFoldsOf = (gameId: number | null): OpenFolds => store.get(foldStoreKey(gameId)) ?? NONE;

/** Opens a closed fold of a run, or closes an open one. */
export function toggleFold(gameId: number | null, run: string, key: string): void {
  const held = openFoldsOf(gameId);
  const runFolds = new Set(held.get(run));
  if (!runFolds.delete(key)) runFolds.add(key);
  const next = new Map(held);
  if (runFolds.size) next.set(run, runFolds);
  else next.delete(run);
  store.set(foldStoreKey(gameId), next);
  listeners.forEach((fn) => fn());
}

function subscribe(fn: () => void): () => void {
  listeners.add(fn);
  return () => void listeners.delete(fn);
}

export function useOpenFolds(gameId: number | null): OpenFolds {
  return useSyncExternalStore(subscribe, () => openFoldsOf(gameId));
}
