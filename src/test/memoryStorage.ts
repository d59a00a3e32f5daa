// Browser-like Storage objects for tests, including ones that refuse every write or
// throw on every access, the way private modes and full quotas behave.
export class MemoryStorage implements Storage {
  protected map = new Map<string, string>();
  get length() {
    return this.map.size;
  }
  clear() {
    this.map.clear();
  }
  getItem(key: string) {
    return this.map.has(key) ? this.map.get(key)! : null;
  }
  key(index: number) {
    return [...this.map.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.map.delete(key);
  }
  setItem(key: string, value: string) {
    this.map.set(key, String(value));
  }
}

/** Reads work, writes fail with a quota error (a full storage). */
export class FullStorage extends MemoryStorage {
  setItem(): void {
    throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
  }
  /** Seeds a value as if written before the storage filled up. */
  seed(key: string, value: string) {
    this.map.set(key, value);
  }
}

/** Every access throws (storage disabled by the browser). */
export class ThrowingStorage implements Storage {
  get length(): number {
    throw new DOMException('denied', 'SecurityError');
  }
  clear(): void {
    throw new DOMException('denied', 'SecurityError');
  }
  getItem(): string | null {
    throw new DOMException('denied', 'SecurityError');
  }
  key(): string | null {
    throw new DOMException('denied', 'SecurityError');
  }
  removeItem(): void {
    throw new DOMException('denied', 'SecurityError');
  }
  setItem(): void {
    throw new DOMException('denied', 'SecurityError');
  }
}
