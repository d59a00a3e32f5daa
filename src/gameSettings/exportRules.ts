// Export formats and how a job's state reads in the recent-exports list.
import type { ExportFormat, ExportJob } from './exportsApi';

export const EXPORT_FORMATS: ExportFormat[] = ['macos', 'windows', 'web', 'code'];
export const RUNNING = new Set(['queued', 'building', 'uploading']);
export const EXPORTS_POLL_MS = 5000;

export const isRunning = (job: Pick<ExportJob, 'status'>) => RUNNING.has(job.status);

export const SIZE_HINTS: Record<ExportFormat, string> = { macos: '~80 MB', windows: '~60 MB', web: '~40 MB', code: '~10 MB' };

/** The latest job of each format: the first of that format in the list. */
export function latestByFormat(jobs: readonly ExportJob[]): Partial<Record<ExportFormat, ExportJob>> {
  const out: Partial<Record<ExportFormat, ExportJob>> = {};
  for (const job of jobs) out[job.format] ??= job;
  return out;
}

export type FormatState = { kind: 'building'; percent: number } | { kind: 'ready' } | { kind: 'hint'; hint: string };

/** What a format's row says: its running job's progress, Ready, or the size hint (also for an expired job). */
export function formatState(format: ExportFormat, job: ExportJob | undefined): FormatState {
  if (job && isRunning(job)) return { kind: 'building', percent: Math.round(job.progress_percent ?? 0) };
  if (job && job.status === 'ready' && !job.is_expired) return { kind: 'ready' };
  return { kind: 'hint', hint: SIZE_HINTS[format] };
}

/** A derived game cannot export its source. */
export const sourceBlocked = (game: {
  source_export_blocked?: boolean;
  remixed_from?: unknown;
  template_derived_from?: unknown;
}): boolean => game.source_export_blocked ?? Boolean(game.remixed_from || game.template_derived_from);
