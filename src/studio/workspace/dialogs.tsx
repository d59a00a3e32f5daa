// The workspace's dialogs: a conflict to settle, a rename and a delete.
import { lazy, Suspense, useEffect, useState } from 'react';
import { Trans, useTranslation } from 'react-i18next';
import { Button, Modal, Spinner } from '../../components/kit';
import type { FileBuffer, PendingConflict } from '../../lib/sync/types';
import { folderOf } from './tree';
import { messageOf } from './useWorkspaceState';

const DiffView = lazy(() => import('./editor/DiffView'));

export type CloudVersion = { kind: 'text'; text: string } | { kind: 'binary' } | { kind: 'error'; message: string };

export interface ConflictDialogProps {
  conflict: PendingConflict;
  buffer: FileBuffer | undefined;
  readCloud: (path: string) => Promise<{ lines: string[]; binary: boolean }>;
  onDecideLater: () => void;
  onKeepServer: () => void;
  onKeepMine: () => void;
}

export function ConflictDialog({ conflict, buffer, readCloud, onDecideLater, onKeepServer, onKeepMine }: ConflictDialogProps) {
  const { t } = useTranslation('studio');
  const [cloud, setCloud] = useState<CloudVersion | null>(null);
  useEffect(() => {
    let live = true;
    setCloud(null);
    readCloud(conflict.path).then(
      (answer) => live && setCloud(answer.binary ? { kind: 'binary' } : { kind: 'text', text: answer.lines.join('\n') }),
      (error: unknown) => live && setCloud({ kind: 'error', message: messageOf(error) }),
    );
    return () => {
      live = false;
    };
  }, [conflict.path, conflict.serverHash, readCloud]);

  const mine = buffer?.content ?? conflict.localContent;
  let body;
  if (cloud?.kind === 'binary' || buffer?.isBinary)
    body = (
      <p className="text-sm text-fg-secondary">
        {t('codeWorkspace.conflict.binary', 'Binary file conflicts cannot be merged in the editor.')}
      </p>
    );
  else if (cloud?.kind === 'error')
    body = (
      <p className="text-sm text-failed" role="alert">
        {cloud.message}
      </p>
    );
  else if (!cloud || mine === undefined)
    body = (
      <p className="flex items-center gap-2 text-sm text-fg-secondary">
        <Spinner /> {t('codeWorkspace.conflict.loading', 'Loading both versions…')}
      </p>
    );
  else {
    body = (
      <div>
        <div className="mb-1 grid grid-cols-2 text-xs font-medium">
          <span className="text-attention">{t('codeWorkspace.conflict.yours', 'Your version')}</span>
          <span className="text-accent">{t('codeWorkspace.conflict.ai', 'AI version')}</span>
        </div>
        <Suspense fallback={<Spinner />}>
          <DiffView path={conflict.path} left={mine} right={cloud.text} />
        </Suspense>
      </div>
    );
  }

  return (
    <Modal
      open
      onClose={onDecideLater}
      size="wide"
      title={t('codeWorkspace.conflict.title', 'Conflict on {{path}}', { path: conflict.path })}
      description={t('codeWorkspace.conflict.body', 'The AI edited this file while you had unsaved changes. Pick one to keep.')}
      sem="code.conflict.dialog"
      footer={
        <div className="flex flex-wrap justify-end gap-2">
          <Button variant="ghost" onClick={onDecideLater}>
            {t('codeWorkspace.conflict.later', 'Decide later')}
          </Button>
          <Button variant="secondary" onClick={onKeepServer}>
            {t('codeWorkspace.conflict.keepAi', "Keep AI's version")}
          </Button>
          <Button variant="primary" onClick={onKeepMine}>
            {t('codeWorkspace.conflict.keepMine', 'Keep mine (force save)')}
          </Button>
        </div>
      }
    >
      {body}
    </Modal>
  );
}

/** Whether a new name may be submitted in the rename dialog. */
export function renameAllowed(name: string, current: string): boolean {
  const trimmed = name.trim();
  return trimmed !== '' && !/[/\\]/.test(trimmed) && trimmed !== '.' && trimmed !== '..' && trimmed !== current;
}

/** Runs a dialog's server call one at a time; a refusal or a failure stays in the dialog as its error. */
function useDialogAction() {
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (action: () => Promise<boolean>, refused: string, done: () => void) => {
    setRunning(true);
    setError(null);
    try {
      if (await action()) done();
      else setError(refused);
    } catch (e) {
      setError(messageOf(e));
    } finally {
      setRunning(false);
    }
  };
  return { running, error, run };
}

export function RenameDialog({
  path,
  onRename,
  onClose,
}: {
  path: string;
  onRename: (to: string) => Promise<boolean>;
  onClose: () => void;
}) {
  const { t } = useTranslation('studio');
  const folder = folderOf(path);
  const current = path.slice(folder ? folder.length + 1 : 0);
  const [name, setName] = useState(current);
  const { running, error, run } = useDialogAction();
  const allowed = renameAllowed(name, current) && !running;

  const submit = async () => {
    if (!allowed) return;
    const to = folder ? `${folder}/${name.trim()}` : name.trim();
    await run(() => onRename(to), t('codeWorkspace.rename.refused', "The file couldn't be renamed on the server."), onClose);
  };

  return (
    <Modal
      open
      onClose={onClose}
      title={t('codeWorkspace.rename.title', 'Rename file')}
      sem="code.rename.dialog"
      footer={
        <div className="flex justify-end gap-2">
          <Button variant="ghost" onClick={onClose}>
            {t('codeWorkspace.cancel', 'Cancel')}
          </Button>
          <Button variant="primary" disabled={!allowed} onClick={submit}>
            {running ? t('codeWorkspace.rename.running', 'Renaming…') : t('codeWorkspace.rename.submit', 'Rename')}
          </Button>
        </div>
      }
    >
      <p className="text-sm text-fg-secondary">
        {t('codeWorkspace.rename.body', 'Enter a new name for this file.')}{' '}
        {folder && t('codeWorkspace.rename.stays', 'It will stay in {{folder}}/.', { folder })}{' '}
        {t('codeWorkspace.rename.dragHint', 'To move it to a different folder, drag it in the file tree instead.')}
      </p>
      <label className="mt-3 block text-xs text-fg-secondary">
        {t('codeWorkspace.rename.field', 'File name')}
        <input
          autoFocus
          value={name}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              void submit();
            }
          }}
          className="mt-1 w-full rounded-md border border-border bg-input px-2 py-1.5 text-sm text-fg outline-none focus:border-accent"
        />
      </label>
      {error && (
        <p className="mt-2 text-sm text-failed" role="alert">
          {error}
        </p>
      )}
    </Modal>
  );
}

export function DeleteDialog({
  path,
  onDelete,
  onClose,
}: {
  path: string;
  onDelete: () => Promise<boolean>;
  onClose: (deleted: boolean) => void;
}) {
  const { t } = useTranslation('studio');
  const folder = folderOf(path);
  const name = path.slice(folder ? folder.length + 1 : 0);
  const { running, error, run } = useDialogAction();

  const submit = () => run(onDelete, t('codeWorkspace.delete.refused', "The file couldn't be deleted on the server."), () => onClose(true));

  return (
    <Modal
      open
      role="alertdialog"
      onClose={() => onClose(false)}
      title={t('codeWorkspace.delete.title', 'Delete file')}
      sem="code.delete.dialog"
      footer={
        <div className="flex justify-end gap-2">
          <Button variant="ghost" onClick={() => onClose(false)}>
            {t('codeWorkspace.cancel', 'Cancel')}
          </Button>
          <Button variant="danger" disabled={running} onClick={submit}>
            {running ? t('codeWorkspace.delete.running', 'Deleting…') : t('codeWorkspace.delete.submit', 'Delete file')}
          </Button>
        </div>
      }
    >
      <p className="text-sm text-fg-secondary">
        <Trans
          t={t}
          i18nKey={folder ? 'codeWorkspace.delete.bodyIn' : 'codeWorkspace.delete.body'}
          values={{ name, folder }}
          components={{ strong: <strong className="text-failed" /> }}
          defaults={
            folder
              ? 'Are you sure you want to delete "{{name}}" from {{folder}}? This is <strong>permanent</strong> — the file is removed from both the cloud copy and your local mirror, and the AI won\'t see it on the next generation.'
              : 'Are you sure you want to delete "{{name}}"? This is <strong>permanent</strong> — the file is removed from both the cloud copy and your local mirror, and the AI won\'t see it on the next generation.'
          }
        />
      </p>
      {error && (
        <p className="mt-2 text-sm text-failed" role="alert">
          {error}
        </p>
      )}
    </Modal>
  );
}
