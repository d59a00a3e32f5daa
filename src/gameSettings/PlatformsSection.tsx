// Platforms and exports: the export menu with each format's description, the recent
// exports with their progress, and downloads (https only, opened outside the program
// on the desktop). On the desktop, a linked game's source is its folder on disk.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { isDesktop } from '../lib/desktop/desktopShell';
import { openExternalUrl } from '../lib/desktop/openExternal';
import { defaultWorkspaceDeps, revealInFinder, type GameLink } from '../lib/workspace/workspaceDeps';
import { serverError, type GameSettingsRecord } from './api';
import { EXPORT_FORMATS, EXPORTS_POLL_MS, formatState, isRunning, latestByFormat, sourceBlocked } from './exportRules';
import { exportsKey, fetchExports, presignExport, startExport, type ExportFormat, type ExportJob } from './exportsApi';
import { Module, quietButtonClass } from './Module';
import { ageOf, formatSize, safeDownloadUrl } from './rules';
import type { GameText } from './texts';

interface Props {
  game: GameSettingsRecord;
  tx: GameText;
}

function formatLabel(tx: GameText, format: ExportFormat, engine: string | null | undefined) {
  switch (format) {
    case 'macos':
      return {
        label: tx('exports.macos', 'macOS (.app)'),
        about: tx('exports.macosAbout', 'Unsigned macOS app bundle. Right-click → Open the first time.'),
      };
    case 'windows':
      return {
        label: tx('exports.windows', 'Windows (.exe)'),
        about: tx('exports.windowsAbout', 'Native Windows executable + game data.'),
      };
    case 'web':
      return {
        label: tx('exports.web', 'Web (playable HTML)'),
        about: tx('exports.webAbout', 'Drop the unzipped folder onto any static host.'),
      };
    case 'code':
      return engine === 'godot'
        ? {
            label: tx('exports.codeGodot', 'Source code (Godot)'),
            about: tx('exports.codeGodotAbout', 'Clean Godot project — open in the editor and modify.'),
          }
        : {
            label: tx('exports.codeWeb', 'Project source'),
            about: tx('exports.codeWebAbout', 'Code and assets, with a README and an asset list. Runs anywhere with npm.'),
          };
  }
}

/** The linked folder of a game on this computer, if any. */
async function linkedFolder(gameId: number): Promise<GameLink | null> {
  const deps = defaultWorkspaceDeps();
  if (!deps.isDesktop) return null;
  return (await deps.invoke<GameLink | null>('get_game_link', { gameId: String(gameId) }).catch(() => null)) ?? null;
}

export async function downloadExport(jobId: number): Promise<void> {
  try {
    const { url } = await presignExport(jobId);
    const safe = safeDownloadUrl(url);
    if (!safe) throw new Error('download address is not https');
    await openExternalUrl(safe, { newTab: true });
  } catch (err) {
    console.error('Failed to start export download:', err);
  }
}

function statusText(tx: GameText, job: ExportJob) {
  if (isRunning(job))
    return job.status === 'queued'
      ? tx('exports.queued', 'Queued')
      : tx('exports.building', 'Building {{percent}}%', { percent: Math.round(job.progress_percent) });
  const words: Record<string, string> = {
    ready: tx('exports.ready', 'Ready'),
    failed: tx('exports.failed', 'Failed'),
    cancelled: tx('exports.cancelled', 'Cancelled'),
    expired: tx('exports.expired', 'Expired'),
  };
  return words[job.status] ?? job.status;
}

function ageText(tx: GameText, iso: string | undefined) {
  const age = ageOf(iso, Date.now());
  if (!age) return '—';
  if (age.key === 'justNow') return tx('exports.justNow', 'just now');
  const english = { minutes: '{{n}}m ago', hours: '{{n}}h ago', days: '{{n}}d ago' }[age.key];
  return tx(`exports.${age.key}Ago`, english, { n: age.n });
}

function RecentExports({ jobs, tx, onRebuild }: { jobs: ExportJob[]; tx: GameText; onRebuild: (f: ExportFormat) => void }) {
  if (!jobs.length) return <p className="text-sm text-neutral-500">{tx('exports.none', 'No recent exports yet.')}</p>;
  return (
    <table className="w-full text-left text-sm" data-testid="recent-exports">
      <thead>
        <tr>
          <th>{tx('exports.col.format', 'Format')}</th>
          <th>{tx('exports.col.status', 'Status')}</th>
          <th>{tx('exports.col.size', 'Size')}</th>
          <th>{tx('exports.col.created', 'Created')}</th>
          <th />
        </tr>
      </thead>
      <tbody>
        {jobs.map((job) => (
          <tr key={job.id} data-status={job.status}>
            <td>{job.format}</td>
            <td className={job.status === 'failed' ? 'text-red-700' : job.status === 'ready' ? 'text-green-700' : ''}>
              {statusText(tx, job)}
            </td>
            <td>{formatSize(job.artifact_size_bytes)}</td>
            <td>{ageText(tx, job.created_at)}</td>
            <td className="flex gap-2">
              {job.status === 'ready' && !job.is_expired ? (
                <>
                  <button type="button" className="underline" onClick={() => onRebuild(job.format)}>
                    {tx('exports.rebuild', 'Rebuild')}
                  </button>
                  <button type="button" className="underline" onClick={() => void downloadExport(job.id)}>
                    {tx('exports.downloadAgain', 'Download again')}
                  </button>
                </>
              ) : null}
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function PlatformsSection({ game, tx }: Props) {
  const client = useQueryClient();
  const [error, setError] = useState<string | null>(null);
  const list = useQuery({
    queryKey: exportsKey(game.id),
    queryFn: () => fetchExports(game.id),
    refetchOnWindowFocus: true,
    refetchInterval: (q) => ((q.state.data ?? []).some(isRunning) ? EXPORTS_POLL_MS : false),
  });
  const start = useMutation({
    mutationFn: ({ format, force }: { format: ExportFormat; force: boolean }) => startExport(game.id, format, force),
    onMutate: () => setError(null),
    onSuccess: () => client.invalidateQueries({ queryKey: exportsKey(game.id) }),
    onError: (e) =>
      setError(
        serverError(e) ??
          tx('exports.startFailed', 'The export could not be started. Try again, and if it keeps happening, contact support.'),
      ),
  });
  const choose = async (format: ExportFormat) => {
    if (format === 'code' && isDesktop()) {
      const link = await linkedFolder(game.id);
      if (link) return void revealInFinder(game.id).catch((e: unknown) => setError(String(e)));
    }
    start.mutate({ format, force: false });
  };
  const latest = latestByFormat(list.data ?? []);
  const blocked = sourceBlocked(game as Parameters<typeof sourceBlocked>[0]);
  return (
    <div className="flex flex-col gap-4" data-testid="settings-platforms">
      <Module title={tx('exports.title', 'Export & downloads')}>
        <ul className="flex flex-col gap-2">
          {EXPORT_FORMATS.map((format) => {
            const { label, about } = formatLabel(tx, format, game.engine_kind);
            const state = formatState(format, latest[format]);
            const off = format === 'code' && blocked;
            return (
              <li key={format} className="flex items-center gap-3">
                <button
                  type="button"
                  className={quietButtonClass}
                  disabled={off || start.isPending}
                  onClick={() => void choose(format)}
                  aria-label={label}
                >
                  {label}
                </button>
                <span className="flex-1 text-xs text-neutral-500">
                  {off ? tx('exports.originalsOnly', 'Source code downloads are only available for original games.') : about}
                </span>
                <span className="text-xs" data-testid={`format-state-${format}`}>
                  {state.kind === 'building'
                    ? tx('exports.building', 'Building {{percent}}%', { percent: state.percent })
                    : state.kind === 'ready'
                      ? tx('exports.ready', 'Ready')
                      : state.hint}
                </span>
              </li>
            );
          })}
        </ul>
        {error ? (
          <p role="alert" className="text-sm text-red-700">
            {error}
          </p>
        ) : null}
        <p className="text-xs text-neutral-500">
          {tx('exports.background', "Builds run in the background. We'll email you when they're ready.")}
        </p>
        <RecentExports jobs={list.data ?? []} tx={tx} onRebuild={(format) => start.mutate({ format, force: true })} />
      </Module>
    </div>
  );
}
