// Every release of the game, newest first, with the live one marked; an older one can be
// made live again after a confirmation.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { toast } from 'sonner';
import { Modal } from '../components/kit';
import { serverError } from './api';
import { quietButtonClass, buttonClass } from './Module';
import { fetchReleases, makeReleaseLive, releasesKey, saveReleaseNotes, type Release } from './releaseApi';
import { NOTE_LINES, notesToSave } from './releaseNotes';
import type { GameText } from './texts';

export const NOTES_POLL_MS = 5000;

/** Month and day, with the year only when it is not this year. */
export function releaseDate(iso: string, locale: string | undefined, now = new Date()): string {
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return '';
  const withYear = at.getFullYear() !== now.getFullYear();
  return at.toLocaleDateString(locale, { month: 'short', day: 'numeric', ...(withYear ? { year: 'numeric' } : {}) });
}

function NotesEditor({
  release,
  tx,
  onSave,
  onDone,
}: {
  release: Release;
  tx: GameText;
  onSave: (notes: string[]) => void;
  onDone: () => void;
}) {
  const [draft, setDraft] = useState<string[]>(() => Array.from({ length: NOTE_LINES }, (_, i) => release.notes[i] ?? ''));
  const key = (e: React.KeyboardEvent) => {
    if (e.key === 'Escape') return onDone();
    if (e.key !== 'Enter') return;
    const next = notesToSave(draft, release.notes);
    if (next) onSave(next);
    onDone();
  };
  return (
    <div className="flex flex-col gap-1">
      {draft.map((line, i) => (
        <input
          key={i}
          className="rounded border border-neutral-300 px-2 py-1 text-sm"
          aria-label={tx('gameSettings.releases.noteLine', 'Note {{n}}', { n: i + 1 })}
          value={line}
          onKeyDown={key}
          onChange={(e) => setDraft(draft.map((l, j) => (j === i ? e.target.value : l)))}
        />
      ))}
    </div>
  );
}

function ReleaseRow({
  release,
  tx,
  locale,
  onMakeLive,
  onNotes,
  busy,
}: {
  release: Release;
  tx: GameText;
  locale?: string;
  onMakeLive: () => void;
  onNotes: (notes: string[]) => void;
  busy: boolean;
}) {
  const [asking, setAsking] = useState(false);
  const [editing, setEditing] = useState(false);
  return (
    <li className="flex flex-col gap-1 border-b border-neutral-100 py-2" data-testid="release-row">
      <div className="flex items-center gap-2">
        <span className="font-medium">{tx('gameSettings.releases.version', 'Version {{number}}', { number: release.number })}</span>
        {release.is_live ? (
          <span className="rounded-full bg-green-100 px-2 text-xs text-green-800">{tx('gameSettings.releases.live', 'Live')}</span>
        ) : null}
        <span className="text-xs text-neutral-500">{releaseDate(release.published_at, locale)}</span>
        {!release.is_live && !asking ? (
          <button type="button" className="ml-auto text-sm underline" onClick={() => setAsking(true)}>
            {tx('gameSettings.releases.makeLive', 'Make live')}
          </button>
        ) : null}
      </div>
      {editing ? (
        <NotesEditor release={release} tx={tx} onSave={onNotes} onDone={() => setEditing(false)} />
      ) : release.notes_status === 'pending' && !release.notes.length ? (
        <p className="text-sm text-neutral-500">{tx('gameSettings.releases.notesPending', 'Notes are being written')}</p>
      ) : (
        <ul className="list-disc pl-5 text-sm">
          {release.notes.map((n, i) => (
            <li key={i}>{n}</li>
          ))}
        </ul>
      )}
      {!editing ? (
        <button type="button" className="self-start text-xs underline" onClick={() => setEditing(true)}>
          {release.notes.length ? tx('gameSettings.releases.editNotes', 'Edit notes') : tx('gameSettings.releases.addNotes', 'Add notes')}
        </button>
      ) : null}
      {asking && !release.is_live ? (
        <div role="group" className="flex flex-col gap-2 rounded bg-neutral-50 p-2 text-sm">
          <p className="font-medium">
            {tx('gameSettings.releases.confirmTitle', 'Make version {{number}} live?', { number: release.number })}
          </p>
          <p>
            {tx(
              'gameSettings.releases.confirmBody',
              'Players switch to version {{number}} right away. Your other versions stay here, and you can make any of them live again.',
              { number: release.number },
            )}
          </p>
          <div className="flex gap-2">
            <button type="button" className={quietButtonClass} onClick={() => setAsking(false)}>
              {tx('gameSettings.cancel', 'Cancel')}
            </button>
            <button type="button" className={buttonClass} disabled={busy} onClick={onMakeLive}>
              {tx('gameSettings.releases.makeLive', 'Make live')}
            </button>
          </div>
        </div>
      ) : null}
    </li>
  );
}

export function ReleasesDialog({
  gameId,
  open,
  onClose,
  tx,
  locale,
}: {
  gameId: number;
  open: boolean;
  onClose: () => void;
  tx: GameText;
  locale?: string;
}) {
  const client = useQueryClient();
  const list = useQuery({
    queryKey: releasesKey(gameId),
    queryFn: () => fetchReleases(gameId),
    enabled: open,
    refetchInterval: (q) => (q.state.data?.releases.some((r) => r.notes_status === 'pending') ? NOTES_POLL_MS : false),
  });
  const makeLive = useMutation({
    mutationFn: (number: number) => makeReleaseLive(gameId, number),
    onSettled: () => client.invalidateQueries({ queryKey: releasesKey(gameId) }),
    onError: (e) => toast.error(serverError(e) ?? tx('gameSettings.saveFailed', "That didn't save. Try again.")),
  });
  const notes = useMutation({
    mutationFn: ({ number, lines }: { number: number; lines: string[] }) => saveReleaseNotes(gameId, number, lines),
    onSettled: () => client.invalidateQueries({ queryKey: releasesKey(gameId) }),
    onError: (e) => toast.error(serverError(e) ?? tx('gameSettings.saveFailed', "That didn't save. Try again.")),
  });
  const releases = [...(list.data?.releases ?? [])].sort((a, b) => b.number - a.number);
  return (
    <Modal open={open} onClose={onClose} title={tx('gameSettings.releases.dialogTitle', 'Releases')} size="md">
      {list.isPending ? <div className="h-24 animate-pulse rounded bg-neutral-100" role="status" /> : null}
      {list.isError ? (
        <div className="flex flex-col gap-2">
          <p className="text-sm">{tx('gameSettings.releases.loadFailed', "Couldn't load your releases.")}</p>
          <button type="button" className={quietButtonClass} onClick={() => void list.refetch()}>
            {tx('gameSettings.retry', 'Try again')}
          </button>
        </div>
      ) : null}
      {list.isSuccess && !releases.length ? (
        <div className="flex flex-col gap-1">
          <p className="font-medium">{tx('gameSettings.releases.empty', 'No releases yet')}</p>
          <p className="text-sm text-neutral-500">
            {tx('gameSettings.releases.emptyAbout', 'Your first release appears after your next finished build.')}
          </p>
        </div>
      ) : null}
      <ul>
        {releases.map((r) => (
          <ReleaseRow
            key={r.number}
            release={r}
            tx={tx}
            locale={locale}
            busy={makeLive.isPending}
            onMakeLive={() => makeLive.mutate(r.number)}
            onNotes={(lines) => notes.mutate({ number: r.number, lines })}
          />
        ))}
      </ul>
    </Modal>
  );
}
