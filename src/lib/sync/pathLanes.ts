// One writer per path: every change of a file (mirror writes, saves, forwarded outside
// edits, patches, deletes) runs in its path's lane, one after the other. A generation
// per path, bumped by every change that makes earlier fetched content stale, lets a
// slow fetch find out that it must not write what it fetched.
export class PathLanes {
  private readonly tails = new Map<string, Promise<unknown>>();
  private readonly generations = new Map<string, number>();

  run<T>(path: string, task: () => Promise<T>): Promise<T> {
    const previous = this.tails.get(path) ?? Promise.resolve();
    const next = previous.then(task, task);
    const tail = next.catch(() => undefined);
    this.tails.set(path, tail);
    void tail.then(() => {
      if (this.tails.get(path) === tail) this.tails.delete(path);
    });
    return next;
  }

  generation(path: string): number {
    return this.generations.get(path) ?? 0;
  }

  bump(path: string): number {
    const next = this.generation(path) + 1;
    this.generations.set(path, next);
    return next;
  }

  busy(path: string): boolean {
    return this.tails.has(path);
  }
}
