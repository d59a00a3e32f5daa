// A small memory store that forgets the least recently written keys beyond its limit:
// open folds and question progress survive scrolling without growing for ever.
export class BoundedStore<V> {
  private map = new Map<string, V>();
  constructor(private readonly limit: number) {}

  get(key: string): V | undefined {
    return this.map.get(key);
  }

  set(key: string, value: V): void {
    this.map.delete(key);
    this.map.set(key, value);
    while (this.map.size > this.limit) {
      const oldest = this.map.keys().next().value as string;
      this.map.delete(oldest);
    }
  }
}

/** Open states of folds and groups, per run and block, for the page's life. */
export const openStates = new BoundedStore<boolean>(2000);
