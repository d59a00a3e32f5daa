// The file tree of the workspace, built from the provider's flat file list. Folders
// come from the paths themselves, so a placeholder file (".gdkeep") keeps its folders
// on screen while the file itself stays hidden.
import { baseName, isSyncReadonly, MERGED_RULES } from '../../lib/syncRules';

export interface FolderNode {
  kind: 'folder';
  name: string;
  path: string;
  children: TreeNode[];
}

export interface FileNode {
  kind: 'file';
  name: string;
  path: string;
  size: number;
}

export type TreeNode = FolderNode | FileNode;

const hiddenBaseNames = new Set(MERGED_RULES.hiddenFileBasenames);

export function isHiddenBaseName(path: string): boolean {
  return hiddenBaseNames.has(baseName(path));
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

function sortFolder(folder: FolderNode): void {
  folder.children.sort((a, b) => (a.kind === b.kind ? collator.compare(a.name, b.name) : a.kind === 'folder' ? -1 : 1));
  for (const child of folder.children) if (child.kind === 'folder') sortFolder(child);
}

/** The root folder (empty path) holding every visible entry. */
export function buildTree(entries: ReadonlyArray<{ path: string; size: number }>): FolderNode {
  const root: FolderNode = { kind: 'folder', name: '', path: '', children: [] };
  const folders = new Map<string, FolderNode>([['', root]]);
  for (const entry of entries) {
    if (isSyncReadonly(entry.path)) continue;
    const parts = entry.path.split('/').filter(Boolean);
    if (parts.length === 0) continue;
    let parent = root;
    let path = '';
    for (let i = 0; i < parts.length - 1; i++) {
      path = path ? `${path}/${parts[i]}` : parts[i];
      let folder = folders.get(path);
      if (!folder) {
        folder = { kind: 'folder', name: parts[i], path, children: [] };
        folders.set(path, folder);
        parent.children.push(folder);
      }
      parent = folder;
    }
    const name = parts[parts.length - 1];
    if (hiddenBaseNames.has(name)) continue;
    parent.children.push({ kind: 'file', name, path: path ? `${path}/${name}` : name, size: entry.size });
  }
  sortFolder(root);
  return root;
}

/** Folders that start open. */
export const INITIALLY_OPEN = new Set(['scripts', 'scenes', 'assets']);

/** The folder part of a path ("" at the root). */
export function folderOf(path: string): string {
  const at = path.lastIndexOf('/');
  return at < 0 ? '' : path.slice(0, at);
}

/** Where a drop of `path` onto `folder` moves it; null when it would stay where it is. */
export function moveTarget(path: string, folder: string): string | null {
  if (folderOf(path) === folder) return null;
  const name = baseName(path);
  return folder ? `${folder}/${name}` : name;
}
