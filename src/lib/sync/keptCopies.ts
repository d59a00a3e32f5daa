// Copies of local files that the native side kept aside before overwriting them are
// announced in one toast per 1.5 s batch.
import type { SyncDeps } from './types';

const BATCH_MS = 1_500;
const TOAST_MS = 20_000;
const NAMED = 3;

export function keptFilesText(paths: readonly string[]): string {
  const named = paths.slice(0, NAMED).join(', ');
  return paths.length > NAMED ? `${named} +${paths.length - NAMED}` : named;
}

export class KeptCopyBatcher {
  private batch: string[] = [];
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly deps: Pick<SyncDeps, 'toast' | 'text'>) {}

  add(path: string): void {
    if (!path || this.batch.includes(path)) return;
    this.batch.push(path);
    if (this.timer) return;
    this.timer = setTimeout(() => this.flush(), BATCH_MS);
  }

  private flush(): void {
    this.timer = null;
    const paths = this.batch;
    this.batch = [];
    if (paths.length === 0) return;
    const files = keptFilesText(paths);
    this.deps.toast(
      this.deps.text(
        'sync.keptLocalCopies',
        "{{files}}: this computer's copy didn't match the cloud. The cloud copy is now in your folder, and yours is kept beside it with \u201c.local-\u201d and the time added to the name.",
        { files },
      ),
      { duration: TOAST_MS },
    );
  }

  dispose(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.batch = [];
  }
}
