// A key index that grows without copying: each merge adds a small layer over the held
// ones, and a layer is folded into the one below only once it is at least half its size,
// so the big base of a long list is copied rarely (amortised O(log n) per key added).
export class LayeredIndex<K, V> {
  private constructor(private readonly layers: readonly Map<K, V>[]) {}

  static of<K, V>(base: Map<K, V>): LayeredIndex<K, V> {
    return new LayeredIndex([base]);
  }

  get(key: K): V | undefined {
    for (let i = this.layers.length - 1; i >= 0; i--) {
      const value = this.layers[i].get(key);
      if (value !== undefined) return value;
    }
    return undefined;
  }

  /** This index with `added` laid over it; this one is left as it was. */
  with(added: Map<K, V>): LayeredIndex<K, V> {
    if (added.size === 0) return this;
    const layers = this.layers.slice();
    let top = added;
    while (layers.length > 0 && layers[layers.length - 1].size <= top.size * 2) {
      const folded = new Map(layers.pop()!);
      for (const [k, v] of top) folded.set(k, v);
      top = folded;
    }
    layers.push(top);
    return new LayeredIndex(layers);
  }
}
