// The studio's code tab: the file tree, the tabs with the save control, the editor
// pane, the dialogs and the status bar, all bound to the sync provider.
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../components/kit';
import { api, apiPath, seg } from '../../lib/api';
import { localStore, StorageKey } from '../../lib/storage';
import { RenameLeftOriginalError } from '../../lib/sync/buffers';
import { useSync } from '../../lib/sync/SyncProvider';
import { joinPath } from '../../lib/syncRules';
import { productEvent } from '../../lib/telemetry';
import { revealInFinder } from '../../lib/workspace/workspaceDeps';
import { ContextMenu } from './ContextMenu';
import { ConflictDialog, DeleteDialog, RenameDialog } from './dialogs';
import { loadMonacoPane, preloadEditorWhenIdle } from './editor/loadEditor';
import type { MonacoPaneProps } from './editor/MonacoPane';
import { Loading } from './Loading';
import { useEditorSettings } from './editor/settings';
import { EditorSettingsButton } from './EditorSettingsPopover';
import { FileIcon } from './fileIcons';
import { FileTree } from './FileTree';
import { copyText, menuEntries } from './menus';
import { QuickOpen } from './QuickOpen';
import { quickOpenCandidates } from './quickOpen';
import { SaveControl } from './SaveControl';
import { StatusBar } from './StatusBar';
import { TabBar } from './TabBar';
import { buildTree, INITIALLY_OPEN, moveTarget } from './tree';
import type { NewRow, OpenMenu, WorkspaceConversation } from './types';
import { messageOf, useWorkspaceState } from './useWorkspaceState';
import { HammerIcon } from '../../components/kit/icons';

const MonacoPane = lazy(loadMonacoPane);

export const REBUILD_MESSAGE = 'I made a few manual code edits — please rebuild the game so I can see them.';
const DROP_ERROR_MS = 4_500;
const TREE_WIDTH = { initial: 240, min: 180, max: 480 };

export interface CodeWorkspaceProps {
  gameId: number;
  /** The studio's conversation engine; without it the chat actions and the rebuild prompt are off. */
  conversation?: WorkspaceConversation;
}

export function CodeWorkspace({ gameId, conversation }: CodeWorkspaceProps) {
  const { t } = useTranslation('studio');
  const sync = useSync();
  const text = useCallback(
    (key: string, fallback: string, vars?: Record<string, unknown>) => t(key, { ...vars, defaultValue: fallback }),
    [t],
  );
  const track = useCallback((name: string, props: Record<string, unknown>) => productEvent(name, { game_id: gameId, ...props }), [gameId]);
  const convRef = useRef(conversation);
  convRef.current = conversation;
  const ws = useWorkspaceState(sync, gameId, { track, text, onSaved: () => convRef.current?.markCodeEditSaved() });
  const editor = useEditorSettings();

  const root = useMemo(() => buildTree(sync.fileTree), [sync.fileTree]);
  const candidates = useMemo(() => quickOpenCandidates(sync.fileTree.map((f) => f.path)), [sync.fileTree]);
  const sizes = useMemo(() => new Map(sync.fileTree.map((f) => [f.path, f.size])), [sync.fileTree]);

  const [expanded, setExpanded] = useState<Set<string>>(() => new Set(INITIALLY_OPEN));
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [newRow, setNewRow] = useState<NewRow | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [deleting, setDeleting] = useState<string | null>(null);
  const [quickOpen, setQuickOpen] = useState(false);
  const [dropError, setDropError] = useState<string | null>(null);
  const [treeWidth, setTreeWidth] = useState(() => clampWidth(Number(localStore.get(StorageKey.codeFileTreeWidth)) || TREE_WIDTH.initial));
  const dropTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(dropTimer.current), []);
  useEffect(preloadEditorWhenIdle, []);

  const active = ws.tabs.active;
  const activeBuffer = active ? sync.buffers[active] : undefined;

  const expand = (path: string) => setExpanded((s) => new Set(s).add(path));
  const toggle = (path: string) =>
    setExpanded((s) => {
      const next = new Set(s);
      if (!next.delete(path)) next.add(path);
      return next;
    });

  // Keyboard shortcuts while the workspace is shown; typing a new name stays out of them.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.shiftKey || e.altKey) return;
      if ((e.target as HTMLElement | null)?.closest?.('[data-inline-new]')) return;
      const key = e.key.toLowerCase();
      if (key === 'p') {
        e.preventDefault();
        setQuickOpen(true);
      } else if (key === 's') {
        e.preventDefault();
        void ws.save(active);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [ws.save, active]);

  const reveal = (path: string, failureKey: string, failure: string) =>
    revealInFinder(gameId, path).catch((error: unknown) => ws.setNotice(text(failureKey, failure, { message: messageOf(error) })));

  const startNew = (kind: 'file' | 'folder', parentPath: string, source: NewRow['source']) => {
    if (parentPath) expand(parentPath);
    setNewRow({ kind, parentPath, source });
  };

  const commitNew = (name: string) => {
    const row = newRow;
    if (!row) return;
    setNewRow(null);
    const path = joinPath(row.parentPath, name);
    const run = row.kind === 'file' ? sync.createFile(path, '') : sync.createFolder(path);
    run.then(
      () => {
        if (row.kind === 'file') {
          if (row.parentPath) expand(row.parentPath);
          ws.open(path);
          track('code_file_created', { parent: row.parentPath, source: row.source });
        } else {
          expand(path);
          track('code_folder_created', { parent: row.parentPath, source: row.source });
        }
      },
      (error: unknown) =>
        ws.setNotice(
          text('codeWorkspace.createFailed', 'Failed to create {{kind}}: {{message}}', {
            kind: row.kind === 'file' ? text('codeWorkspace.kindFile', 'file') : text('codeWorkspace.kindFolder', 'folder'),
            message: messageOf(error),
          }),
        ),
    );
  };

  const move = (path: string, folder: string) => {
    const to = moveTarget(path, folder);
    if (!to) return;
    sync.renameFile(path, to).then(
      (moved) => {
        if (moved) ws.renamed(path, to);
      },
      (error: unknown) => {
        // The copy landed but the original stayed: the tab follows the copy, and the line says so.
        if (error instanceof RenameLeftOriginalError) ws.renamed(path, to);
        clearTimeout(dropTimer.current);
        setDropError(messageOf(error));
        dropTimer.current = setTimeout(() => setDropError(null), DROP_ERROR_MS);
      },
    );
  };

  const openMenu = (target: OpenMenu['target'], x: number, y: number) => {
    setMenu({ target, x, y });
    const kind = target.kind === 'folder' && target.path === '' ? 'tree-root' : target.kind;
    track('code_context_menu_opened', { target: kind });
  };

  const entries = menu
    ? menuEntries(menu.target, {
        text,
        isDesktop: sync.isDesktop,
        open: ws.tabs.open,
        dirty: ws.dirty,
        close: ws.close,
        copyPath: (path, target) => {
          void copyText(path).then(() => ws.setNotice(text('codeWorkspace.copied', 'Copied: {{path}}', { path })));
          track('code_path_copied', { target });
        },
        addToChat: (path, target) => {
          convRef.current?.appendPrompt(`@${path}`);
          track('code_path_added_to_chat', { target });
        },
        reveal: (path) => void reveal(path, 'codeWorkspace.revealFailed', "Couldn't reveal: {{message}}"),
        rename: setRenaming,
        remove: setDeleting,
        create: (kind, parent) => startNew(kind, parent, 'context-menu'),
      })
    : [];

  // A conflict shows once its file is the active tab.
  const conflict = active ? sync.pendingConflicts.find((c) => c.path === active) : undefined;
  const readCloud = useCallback(
    (path: string) => api.get<{ lines: string[]; binary: boolean }>(apiPath`/games/${seg.id(gameId)}/files/`, { params: { path } }),
    [gameId],
  );

  const startResize = (event: React.PointerEvent) => {
    const startX = event.clientX;
    const startWidth = treeWidth;
    const onMove = (e: PointerEvent) => setTreeWidth(clampWidth(startWidth + e.clientX - startX));
    const onUp = (e: PointerEvent) => {
      localStore.set(StorageKey.codeFileTreeWidth, String(clampWidth(startWidth + e.clientX - startX)));
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
  };

  const paneProps: Omit<MonacoPaneProps, 'path'> = {
    gameId,
    settings: editor.settings,
    onSave: (path) => void ws.save(path),
    onCursorChange: ws.setCursor,
  };
  const showRebuild = conversation?.unbuiltCodeEdits && !conversation.isGenerating;

  return (
    <div
      className="flex h-full min-h-0 w-full flex-col bg-background text-fg"
      data-testid="code-workspace"
      data-unsaved={ws.dirty.size > 0 || undefined}
    >
      <div className="flex min-h-0 flex-1">
        <aside className="shrink-0 border-r border-border" style={{ width: treeWidth }}>
          <FileTree
            root={root}
            status={sync.status}
            fileCount={root.children.length}
            activePath={active}
            expanded={expanded}
            isDesktop={sync.isDesktop}
            newRow={newRow}
            dropError={dropError}
            onToggle={toggle}
            onOpen={ws.open}
            onMenu={openMenu}
            onRename={setRenaming}
            onDelete={setDeleting}
            onMove={move}
            onNew={(kind) => startNew(kind, '', menu ? 'context-menu' : 'navbar')}
            onCommitNew={commitNew}
            onCancelNew={() => setNewRow(null)}
            onReveal={() => void reveal('', 'codeWorkspace.revealFolderFailed', "Couldn't open folder: {{message}}")}
            onCollapseAll={() => {
              setExpanded(new Set());
              track('code_collapse_all', {});
            }}
            onQuickOpen={() => setQuickOpen(true)}
            settingsButton={<EditorSettingsButton settings={editor.settings} update={editor.update} />}
          />
        </aside>
        <div
          role="separator"
          aria-orientation="vertical"
          className="w-1 shrink-0 cursor-col-resize hover:bg-accent"
          onPointerDown={startResize}
        />
        <section className="flex min-w-0 flex-1 flex-col">
          <div className="flex items-center border-b border-border">
            <TabBar
              open={ws.tabs.open}
              active={active}
              dirty={ws.dirty}
              onActivate={ws.activate}
              onClose={(path) => ws.close('close', path)}
              onMenu={(path, x, y) => openMenu({ kind: 'tab', path }, x, y)}
              onReorder={ws.reorder}
            />
            <SaveControl
              dirty={!!activeBuffer?.dirty}
              saved={active !== null && ws.savedPath === active}
              saving={active !== null && ws.saving.has(active)}
              onSave={() => void ws.save(active)}
            />
          </div>
          <Breadcrumbs path={active} />
          {showRebuild && (
            <div className="flex items-center gap-2 border-b border-border bg-pill px-3 py-1.5 text-sm" data-testid="rebuild-banner">
              <span className="flex-1">{t('codeWorkspace.rebuild.body', 'You saved changes — rebuild to see them in the game?')}</span>
              <Button
                size="sm"
                variant="primary"
                onClick={() => {
                  conversation.sendMessage(REBUILD_MESSAGE, { source: 'code-editor-rebuild' });
                  conversation.clearCodeEditDirty();
                }}
              >
                <HammerIcon className="mr-1 inline-block" /> {t('codeWorkspace.rebuild.button', 'Rebuild')}
              </Button>
              <button
                type="button"
                aria-label={t('codeWorkspace.rebuild.dismiss', 'Dismiss rebuild prompt')}
                onClick={conversation.clearCodeEditDirty}
                className="rounded px-1 hover:bg-background"
              >
                ×
              </button>
            </div>
          )}
          <div className="relative min-h-0 flex-1">
            {active && (
              <Suspense fallback={<Loading text={t('codeEditor.loadingEditor', 'Loading editor…')} />}>
                <MonacoPane path={active} {...paneProps} />
              </Suspense>
            )}
          </div>
          {ws.notice && (
            <div className="border-t border-border px-3 py-1 text-xs text-attention" role="status" data-testid="code-notice">
              {ws.notice}
            </div>
          )}
        </section>
      </div>
      <StatusBar
        status={sync.status}
        agentState={sync.agentState}
        mirrorErrors={sync.mirrorErrors}
        mirrorProgress={sync.mirrorProgress}
        activePath={active}
        buffer={activeBuffer}
        size={active ? sizes.get(active) : undefined}
        cursor={ws.cursor}
        onRetryMirror={sync.retryMirror}
        onReconnect={sync.reconnect}
      />
      {menu && (
        <ContextMenu
          x={menu.x}
          y={menu.y}
          label={t('codeWorkspace.menu.label', 'File actions')}
          entries={entries}
          onClose={() => setMenu(null)}
        />
      )}
      <QuickOpen open={quickOpen} candidates={candidates} recent={ws.recent} onPick={ws.open} onClose={() => setQuickOpen(false)} />
      {conflict && (
        <ConflictDialog
          conflict={conflict}
          buffer={sync.buffers[conflict.path]}
          readCloud={readCloud}
          onDecideLater={() => sync.dismissConflict(conflict.path)}
          onKeepServer={() => void sync.acceptServer(conflict.path)}
          onKeepMine={() =>
            void sync
              .acceptLocal(conflict.path)
              .catch((e: unknown) => ws.setNotice(text('codeWorkspace.saveFailed', 'Save failed: {{message}}', { message: messageOf(e) })))
          }
        />
      )}
      {renaming && (
        <RenameDialog
          path={renaming}
          onClose={() => setRenaming(null)}
          onRename={async (to) => {
            const done = await sync.renameFile(renaming, to);
            if (done) ws.renamed(renaming, to);
            return done;
          }}
        />
      )}
      {deleting && (
        <DeleteDialog
          path={deleting}
          onDelete={() => sync.deleteFile(deleting)}
          onClose={(deleted) => {
            if (deleted) ws.closeQuietly(deleting);
            setDeleting(null);
          }}
        />
      )}
    </div>
  );
}

function clampWidth(width: number): number {
  return Math.min(TREE_WIDTH.max, Math.max(TREE_WIDTH.min, Math.round(width)));
}

function Breadcrumbs({ path }: { path: string | null }) {
  const { t } = useTranslation('studio');
  if (!path) return <div className="px-3 py-1 text-xs text-fg-tertiary">{t('codeWorkspace.status.noFile', 'No file open')}</div>;
  const parts = path.split('/');
  return (
    <nav
      aria-label={t('codeWorkspace.breadcrumbs', 'Breadcrumbs: {{path}}', { path })}
      className="flex items-center gap-1 px-3 py-1 text-xs text-fg-secondary"
    >
      {parts.map((part, i) => (
        <span key={i} className="flex items-center gap-1">
          {i > 0 && <span className="text-fg-tertiary">›</span>}
          {i === parts.length - 1 && <FileIcon path={path} />}
          <span className={i === parts.length - 1 ? 'text-fg' : undefined}>{part}</span>
        </span>
      ))}
    </nav>
  );
}

export default CodeWorkspace;
