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

/** The path without empty parts ("scripts//a.gd" and "/a.gd" have some). */
function cleanPath(path: string): string {
  if (!path.startsWith('/') && !path.endsWith('/') && !path.includes('//')) return path;
  return path.split('/').filter(Boolean).join('/');
}

/** The root folder (empty path) holding every visible entry. */
export function buildTree(entries: ReadonlyArray<{ path: string; size: number }>): FolderNode {
  const root: FolderNode = { kind: 'folder', name: '', path: '', children: [] };
  const folders = new Map<string, FolderNode>([['', root]]);
  // Most files share their folder with the file before them: one look-up finds it.
  const folderAt = (path: string): FolderNode => {
    const known = folders.get(path);
    if (known) return known;
    const at = path.lastIndexOf('/');
    const folder: FolderNode = { kind: 'folder', name: path.slice(at + 1), path, children: [] };
    folders.set(path, folder);
    (at < 0 ? root : folderAt(path.slice(0, at))).children.push(folder);
    return folder;
  };
  for (const entry of entries) {
    if (isSyncReadonly(entry.path)) continue;
    const path = cleanPath(entry.path);
    if (!path) continue;
    const at = path.lastIndexOf('/');
    const parent = at < 0 ? root : folderAt(path.slice(0, at));
    const name = path.slice(at + 1);
    if (hiddenBaseNames.has(name)) continue;
    parent.children.push({ kind: 'file', name, path, size: entry.size });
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
