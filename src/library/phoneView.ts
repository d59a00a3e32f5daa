// The library's layout on phones, remembered across visits.
import { localStore } from '../lib/storage/safeStorage';
import { StorageKey } from '../lib/storage/storageKeys';

export type PhoneView = 'cards' | 'list';

export function readStored(): PhoneView {
  return localStore.get(StorageKey.libraryPhoneView) === 'cards' ? 'cards' : 'list';
}

export function writeStored(view: PhoneView): void {
  localStore.set(StorageKey.libraryPhoneView, view);
}
