// The editor pane: opens the active file's buffer, shows it in the code editor, or hands
// a binary file to the previews. The editor itself loads on first use.
import { lazy, Suspense, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Loading } from '../Loading';
import { useSync } from '../../../lib/sync/SyncProvider';
import { loadEditorHost } from './loadEditor';
import type { EditorSettings } from './settings';

const EditorHost = lazy(loadEditorHost);
const BinaryPreview = lazy(() => import('../preview/BinaryPreview'));

export interface MonacoPaneProps {
  path: string;
  gameId: number;
  settings: EditorSettings;
  onSave: (path: string) => void;
  onCursorChange: (cursor: { line: number; column: number }) => void;
}

export default function MonacoPane({ path, gameId, settings, onSave, onCursorChange }: MonacoPaneProps) {
  const { t } = useTranslation('studio');
  const { buffers, openFile, updateBuffer } = useSync();
  const buffer = buffers[path];
  const [failure, setFailure] = useState<{ path: string; message: string } | null>(null);

  useEffect(() => {
    if (buffer) return;
    let live = true;
    openFile(path).catch((error: unknown) => {
      console.warn('[Monaco] openFile failed', error);
      if (live) setFailure({ path, message: error instanceof Error ? error.message : String(error) });
    });
    return () => {
      live = false;
    };
    // The buffer's presence, not its content, decides whether to open it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path, !buffer, openFile]);

  if (failure && failure.path === path && !buffer) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-1 p-6 text-center text-sm" role="alert">
        <div className="font-medium text-failed">{t('codeEditor.openFailed', "Couldn't open this file")}</div>
        <div className="text-fg-secondary">{path}</div>
        <div className="text-fg-tertiary">{failure.message}</div>
      </div>
    );
  }
  if (!buffer) return <Loading text={t('codeEditor.loadingPath', 'Loading {{path}}…', { path })} />;
  if (buffer.isBinary) {
    return (
      <Suspense fallback={<Loading text={t('codeEditor.loadingViewer', 'Loading viewer…')} />}>
        <BinaryPreview buffer={buffer} />
      </Suspense>
    );
  }
  return (
    <Suspense fallback={<Loading text={t('codeEditor.loadingEditor', 'Loading editor…')} />}>
      <EditorHost
        path={path}
        gameId={gameId}
        buffer={buffer}
        settings={settings}
        onChange={(text) => updateBuffer(path, text)}
        onSave={onSave}
        onCursorChange={onCursorChange}
      />
    </Suspense>
  );
}
