export { createSafeStorage, localStore, sessionStore } from './safeStorage';
export type { SafeStorage, SetOptions } from './safeStorage';
export { STORAGE_KEY_TABLE, StorageKey, StorageKeyFor, storageKeyEntry } from './storageKeys';
export type { StorageKeyEntry, StoreKind } from './storageKeys';
