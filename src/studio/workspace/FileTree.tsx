// The project's file tree: header actions, folders and files, inline creation and
// drag-to-move. Every change goes out through the callbacks.
import { useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { cn, Spinner } from '../../components/kit';
import { checkName, NAME_PROBLEM_TEXTS } from '../../lib/syncRules';
import type { SyncStatus } from '../../lib/sync/types';
import { FileIcon, FolderIcon } from './fileIcons';
import type { FolderNode, TreeNode } from './tree';
import type { MenuTarget, NewRow } from './types';
import { PlusIcon } from '../../components/kit/icons';

const DRAG_TYPE = 'application/x-korvel-path';

export interface FileTreeProps {
  root: FolderNode;
  status: SyncStatus;
  fileCount: number;
  activePath: string | null;
  expanded: ReadonlySet<string>;
  isDesktop: boolean;
  newRow: NewRow | null;
  dropError: string | null;
  onToggle: (path: string) => void;
  onOpen: (path: string) => void;
  onMenu: (target: MenuTarget, x: number, y: number) => void;
  onRename: (path: string) => void;
  onDelete: (path: string) => void;
  onMove: (path: string, folder: string) => void;
  onNew: (kind: 'file' | 'folder') => void;
  onCommitNew: (name: string) => void;
  onCancelNew: () => void;
  onReveal: () => void;
  onCollapseAll: () => void;
  onQuickOpen: () => void;
  settingsButton: ReactNode;
}

function HeaderButton({ label, onClick, children }: { label: string; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      onClick={onClick}
      className="flex h-6 w-6 items-center justify-center rounded text-fg-secondary hover:bg-pill hover:text-fg"
    >
      {children}
    </button>
  );
}

export function FileTree(props: FileTreeProps) {
  const { t } = useTranslation('studio');
  const [dropTarget, setDropTarget] = useState<string | null>(null);
  const { root, status } = props;

  const dropProps = (folder: string) => ({
    onDragOver: (e: React.DragEvent) => {
      if (!e.dataTransfer.types.includes(DRAG_TYPE)) return;
      e.preventDefault();
      e.stopPropagation();
      setDropTarget(folder);
    },
    onDragLeave: () => setDropTarget((d) => (d === folder ? null : d)),
    onDrop: (e: React.DragEvent) => {
      const path = e.dataTransfer.getData(DRAG_TYPE);
      setDropTarget(null);
      if (!path) return;
      e.preventDefault();
      e.stopPropagation();
      props.onMove(path, folder);
    },
  });

  const body = () => {
    if (status === 'connecting' || status === 'snapshotting') {
      return (
        <div className="flex items-center gap-2 p-3 text-sm text-fg-secondary">
          <Spinner /> {t('codeWorkspace.tree.loading', 'Loading project files…')}
        </div>
      );
    }
    if (status === 'disconnected' || status === 'error') {
      return (
        <div className="p-3 text-sm text-attention">{t('codeWorkspace.tree.disconnected', 'Disconnected from sync. Reconnecting…')}</div>
      );
    }
    if (props.fileCount === 0 && status === 'connected' && !props.newRow) {
      return (
        <div className="p-3 text-sm">
          <div className="flex items-center gap-2 text-fg">
            <span className="h-2 w-2 animate-pulse rounded-full bg-success" />
            {t('codeWorkspace.tree.watching', 'Connected — watching for changes')}
          </div>
          <div className="mt-1 text-fg-tertiary">
            {t('codeWorkspace.tree.watchingHint', 'Files appear here live as the AI writes them.')}
          </div>
        </div>
      );
    }
    return (
      <ul role="tree" aria-label={t('codeWorkspace.tree.title', 'Project files')}>
        {props.newRow?.parentPath === '' && (
          <NewRowInput depth={0} row={props.newRow} onCommit={props.onCommitNew} onCancel={props.onCancelNew} />
        )}
        {root.children.map((node) => (
          <Node key={node.path} node={node} depth={0} {...props} dropTarget={dropTarget} dropProps={dropProps} />
        ))}
      </ul>
    );
  };

  return (
    <div className="flex h-full flex-col text-sm" data-testid="file-tree">
      <div className="flex items-center gap-1 border-b border-border px-2 py-1.5">
        <span className="flex-1 text-xs font-semibold uppercase tracking-wide text-fg-secondary">
          {t('codeWorkspace.tree.title', 'Project files')}
        </span>
        <HeaderButton label={t('codeWorkspace.tree.newFile', 'New file')} onClick={() => props.onNew('file')}>
          <PlusIcon />
        </HeaderButton>
        <HeaderButton label={t('codeWorkspace.tree.newFolder', 'New folder')} onClick={() => props.onNew('folder')}>
          <FolderIcon open={false} />
        </HeaderButton>
        {props.isDesktop && (
          <HeaderButton label={t('codeWorkspace.menu.reveal', 'Show in Files')} onClick={props.onReveal}>
            ↗
          </HeaderButton>
        )}
        <HeaderButton label={t('codeWorkspace.tree.collapseAll', 'Collapse all folders')} onClick={props.onCollapseAll}>
          ⇤
        </HeaderButton>
        {props.settingsButton}
      </div>
      <div
        className={cn('relative flex-1 overflow-auto py-1', dropTarget === '' && 'bg-pill')}
        onContextMenu={(e) => {
          e.preventDefault();
          props.onMenu({ kind: 'folder', path: '' }, e.clientX, e.clientY);
        }}
        {...dropProps('')}
        data-testid="tree-root"
      >
        {body()}
      </div>
      {props.dropError && (
        <div className="border-t border-border px-2 py-1 text-xs text-failed" role="alert">
          {props.dropError}
        </div>
      )}
      <div className="flex justify-end border-t border-border px-2 py-1">
        <button
          type="button"
          onClick={props.onQuickOpen}
          className="rounded px-1.5 text-xs text-fg-tertiary hover:bg-pill"
          title={t('codeWorkspace.quickOpen.title', 'Open file')}
        >
          Ctrl+P
        </button>
      </div>
    </div>
  );
}

type NodeProps = FileTreeProps & {
  node: TreeNode;
  depth: number;
  dropTarget: string | null;
  dropProps: (folder: string) => Record<string, unknown>;
};

function Node(props: NodeProps) {
  const { t } = useTranslation('studio');
  const { node, depth } = props;
  if (node.kind === 'folder') {
    const open = props.expanded.has(node.path);
    return (
      <li role="treeitem" aria-expanded={open} aria-selected={false}>
        <div
          className={cn(
            'flex cursor-pointer items-center gap-1.5 py-0.5 pr-2 hover:bg-pill',
            props.dropTarget === node.path && 'bg-pill ring-1 ring-accent',
          )}
          style={{ paddingLeft: depth * 12 + 8 }}
          onClick={() => props.onToggle(node.path)}
          onContextMenu={(e) => {
            e.preventDefault();
            e.stopPropagation();
            props.onMenu({ kind: 'folder', path: node.path }, e.clientX, e.clientY);
          }}
          {...props.dropProps(node.path)}
          data-folder={node.path}
          data-open={open}
        >
          <FolderIcon open={open} />
          <span className="truncate">{node.name}</span>
        </div>
        {open && (
          <ul role="group">
            {props.newRow?.parentPath === node.path && (
              <NewRowInput depth={depth + 1} row={props.newRow} onCommit={props.onCommitNew} onCancel={props.onCancelNew} />
            )}
            {node.children.map((child) => (
              <Node key={child.path} {...props} node={child} depth={depth + 1} />
            ))}
          </ul>
        )}
      </li>
    );
  }
  const active = props.activePath === node.path;
  return (
    <li role="treeitem" aria-selected={active}>
      <div
        draggable
        onDragStart={(e) => {
          e.dataTransfer.setData(DRAG_TYPE, node.path);
          e.dataTransfer.effectAllowed = 'move';
        }}
        className={cn('group flex cursor-pointer items-center gap-1.5 py-0.5 pr-1 hover:bg-pill', active && 'bg-pill text-fg')}
        style={{ paddingLeft: depth * 12 + 22 }}
        onClick={() => props.onOpen(node.path)}
        onContextMenu={(e) => {
          e.preventDefault();
          e.stopPropagation();
          props.onMenu({ kind: 'file', path: node.path }, e.clientX, e.clientY);
        }}
        data-file={node.path}
        title={node.path}
      >
        <FileIcon path={node.path} />
        <span className="flex-1 truncate">{node.name}</span>
        <span className="hidden gap-0.5 group-hover:flex">
          <button
            type="button"
            aria-label={t('codeWorkspace.tree.renameFile', 'Rename file')}
            className="rounded px-1 text-xs hover:bg-background"
            onClick={(e) => {
              e.stopPropagation();
              props.onRename(node.path);
            }}
          >
            ✎
          </button>
          <button
            type="button"
            aria-label={t('codeWorkspace.tree.deleteFile', 'Delete file')}
            className="rounded px-1 text-xs text-failed hover:bg-background"
            onClick={(e) => {
              e.stopPropagation();
              props.onDelete(node.path);
            }}
          >
            ✕
          </button>
        </span>
      </div>
    </li>
  );
}

function NewRowInput({
  depth,
  row,
  onCommit,
  onCancel,
}: {
  depth: number;
  row: NewRow;
  onCommit: (name: string) => void;
  onCancel: () => void;
}) {
  const { t } = useTranslation('studio');
  const [name, setName] = useState('');
  const check = name ? checkName(name, row.kind) : null;
  return (
    <li className="py-0.5 pr-2" style={{ paddingLeft: depth * 12 + (row.kind === 'folder' ? 8 : 22) }}>
      <div className="flex items-center gap-1.5">
        {row.kind === 'folder' ? <FolderIcon open={false} /> : <FileIcon path={name || 'x.gd'} />}
        <input
          autoFocus
          value={name}
          onChange={(e) => setName(e.target.value)}
          placeholder={row.kind === 'folder' ? t('codeWorkspace.tree.newFolderPlaceholder', 'New folder') : 'name.gd'}
          aria-label={row.kind === 'folder' ? t('codeWorkspace.tree.newFolder', 'New folder') : t('codeWorkspace.tree.newFile', 'New file')}
          data-inline-new="true"
          className="min-w-0 flex-1 rounded border border-border bg-input px-1 py-0.5 text-sm text-fg outline-none focus:border-accent"
          onKeyDown={(e) => {
            e.stopPropagation();
            if (e.key === 'Enter') {
              e.preventDefault();
              if (checkName(name, row.kind).ok) onCommit(name);
            } else if (e.key === 'Escape') {
              e.preventDefault();
              onCancel();
            }
          }}
          onBlur={onCancel}
        />
      </div>
      {check && !check.ok && (
        <div className="mt-0.5 text-xs text-failed" role="alert">
          {t(check.problem, { ...check.vars, defaultValue: NAME_PROBLEM_TEXTS[check.problem] })}
        </div>
      )}
    </li>
  );
}
