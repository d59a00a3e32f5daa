import { createSafeStorage } from './safeStorage';
import { STORAGE_KEY_TABLE, StorageKey, StorageKeyFor, storageKeyEntry } from './storageKeys';
import { FullStorage, MemoryStorage, ThrowingStorage } from '../../test/memoryStorage';

describe('safe storage over a working storage', () => {
  test('writes, reads and removes through the browser storage', () => {
    const backing = new MemoryStorage();
    const store = createSafeStorage(() => backing);
    store.set('k', 'v');
    expect(backing.getItem('k')).toBe('v');
    expect(store.get('k')).toBe('v');
    expect(store.isPersistent('k')).toBe(true);
    store.remove('k');
    expect(store.get('k')).toBeNull();
    expect(backing.getItem('k')).toBeNull();
  });

  test('JSON helpers read back values and treat garbage as none', () => {
    const backing = new MemoryStorage();
    const store = createSafeStorage(() => backing);
    store.setJson('j', { a: 1 });
    expect(store.getJson('j')).toEqual({ a: 1 });
    backing.setItem('bad', '{nope');
    expect(store.getJson('bad')).toBeNull();
  });
});

describe('safe storage when the browser refuses storage', () => {
  test.each([
    ['full storage', () => new FullStorage()],
    ['throwing storage', () => new ThrowingStorage()],
    ['no storage at all', () => null],
    [
      'storage getter throws',
      () => {
        throw new DOMException('denied', 'SecurityError');
      },
    ],
  ])('%s: a written value is read back by the same page and is not persistent', (_name, make) => {
    const instance = (() => {
      try {
        return make();
      } catch {
        return 'throws' as const;
      }
    })();
    const store = createSafeStorage(() => {
      if (instance === 'throws') throw new DOMException('denied', 'SecurityError');
      return instance;
    });
    expect(() => store.set('k', 'v1')).not.toThrow();
    expect(store.get('k')).toBe('v1');
    expect(store.isPersistent('k')).toBe(false);
    store.set('k', 'v2');
    expect(store.get('k')).toBe('v2');
    expect(() => store.remove('k')).not.toThrow();
    expect(store.get('k')).toBeNull();
  });

  test('a failed write drops the stale stored value so it never reads back', () => {
    const backing = new FullStorage();
    backing.seed('theme', 'light');
    const store = createSafeStorage(() => backing);
    store.set('theme', 'dark');
    expect(backing.getItem('theme')).toBeNull();
    expect(store.get('theme')).toBe('dark');
  });

  test('keepStored leaves a stored value in force when the write fails', () => {
    const backing = new FullStorage();
    backing.seed('korvel_play_guest_device', 'old-id');
    const store = createSafeStorage(() => backing);
    store.set('korvel_play_guest_device', 'new-id', { keepStored: true });
    expect(store.get('korvel_play_guest_device')).toBe('old-id');
    expect(store.isPersistent('korvel_play_guest_device')).toBe(true);
  });

  test('keepStored with nothing stored keeps the new value in memory', () => {
    const store = createSafeStorage(() => new FullStorage());
    store.set('korvel_play_guest_device', 'new-id', { keepStored: true });
    expect(store.get('korvel_play_guest_device')).toBe('new-id');
    expect(store.isPersistent('korvel_play_guest_device')).toBe(false);
  });

  test('a removal that cannot reach storage hides the stored value', () => {
    const backing = new MemoryStorage();
    backing.setItem('k', 'stored');
    let broken = false;
    const store = createSafeStorage(() => {
      if (broken) throw new DOMException('denied', 'SecurityError');
      return backing;
    });
    broken = true;
    store.remove('k');
    broken = false;
    expect(store.get('k')).toBeNull();
    expect(store.isPersistent('k')).toBe(false);
  });

  test('a later successful write makes the value persistent again', () => {
    const backing = new MemoryStorage();
    let full = true;
    const store = createSafeStorage(() => (full ? new FullStorage() : backing));
    store.set('k', 'memory');
    full = false;
    store.set('k', 'disk');
    expect(store.isPersistent('k')).toBe(true);
    expect(backing.getItem('k')).toBe('disk');
  });
});

describe('storage key table', () => {
  test('every key is listed once with a known store', () => {
    const keys = STORAGE_KEY_TABLE.map((row) => row.key);
    expect(new Set(keys).size).toBe(keys.length);
    for (const row of STORAGE_KEY_TABLE) expect(['L', 'S', 'C']).toContain(row.store);
  });

  test('named keys are all in the table', () => {
    for (const key of Object.values(StorageKey)) expect(storageKeyEntry(key)?.key).toBe(key);
  });

  test.each([
    [StorageKeyFor.studioInputDraft(42), 'studio-input-draft:', 'L'],
    [StorageKeyFor.pendingInsight('7'), 'korvel_pending_insight:', 'S'],
    [StorageKeyFor.expExposed('hero', 'home'), 'exp_exposed_', 'S'],
    [StorageKeyFor.composerChip('files', '12'), 'composer-chip:', 'L'],
    [StorageKeyFor.studioChatCollapsed(5), 'drevik_studio_chat_collapsed', 'L'],
    [StorageKeyFor.rotateDismissed('any'), 'korvel:rotate-dismissed:', 'S'],
  ])('%s is governed by %s (%s)', (key, prefix, store) => {
    const row = storageKeyEntry(key);
    expect(row?.key).toBe(prefix);
    expect(row?.store).toBe(store);
  });
});
