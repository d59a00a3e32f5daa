// Which paths of a game take part in sync, read from the same two rules documents the
// native side builds in. The web side merges both engines' documents into one rule set:
// a path that either engine protects is protected here too.
import godotRules from '../../../native/sync_rules.json';
import webRules from '../../../native/sync_rules.web.json';

export interface RulesDocument {
  version: number;
  inline_max_bytes: number;
  allowed_extensions: string[];
  allowed_extensionless_files: string[];
  protected_dirs: string[];
  protected_files: string[];
  sync_readonly_prefixes: string[];
  hidden_file_basenames: string[];
}

export interface MergedRules {
  version: number;
  inlineMaxBytes: number;
  allowedExtensions: string[];
  allowedExtensionlessFiles: string[];
  protectedDirs: string[];
  protectedFiles: string[];
  syncReadonlyPrefixes: string[];
  hiddenFileBasenames: string[];
}

const union = (a: readonly string[], b: readonly string[]) => [...new Set([...a, ...b])];

export function mergeRules(a: RulesDocument, b: RulesDocument): MergedRules {
  return {
    version: Math.max(a.version, b.version),
    inlineMaxBytes: Math.min(a.inline_max_bytes, b.inline_max_bytes),
    allowedExtensions: union(a.allowed_extensions, b.allowed_extensions),
    allowedExtensionlessFiles: union(a.allowed_extensionless_files, b.allowed_extensionless_files),
    protectedDirs: union(a.protected_dirs, b.protected_dirs),
    protectedFiles: union(a.protected_files, b.protected_files),
    syncReadonlyPrefixes: union(a.sync_readonly_prefixes, b.sync_readonly_prefixes),
    hiddenFileBasenames: union(a.hidden_file_basenames, b.hidden_file_basenames),
  };
}

export const MERGED_RULES: MergedRules = mergeRules(godotRules as RulesDocument, webRules as RulesDocument);

/** Files at or under this size travel inline over the socket; larger ones go raw. */
export const INLINE_MAX_BYTES = MERGED_RULES.inlineMaxBytes;

const allowedExtensions = new Set(MERGED_RULES.allowedExtensions.map((e) => `.${e.toLowerCase()}`));
const protectedDirs = new Set(MERGED_RULES.protectedDirs);
const protectedFiles = new Set(MERGED_RULES.protectedFiles);
const hiddenBasenames = new Set(MERGED_RULES.hiddenFileBasenames);
const readonlyFolderPrefixes = MERGED_RULES.syncReadonlyPrefixes.filter((p) => p.endsWith('/')).map((p) => p.toLowerCase());
const readonlyExactPaths = new Set(MERGED_RULES.syncReadonlyPrefixes.filter((p) => !p.endsWith('/')).map((p) => p.toLowerCase()));

export function normalisePath(path: string): string {
  return path.replace(/\\/g, '/').replace(/^\/+/, '');
}

export function baseName(path: string): string {
  const normal = normalisePath(path);
  return normal.slice(normal.lastIndexOf('/') + 1);
}

/** The extension with its dot, lower-cased; empty without one (".gitignore" has none). */
export function extensionOf(path: string): string {
  const name = baseName(path);
  const dot = name.lastIndexOf('.');
  return dot <= 0 ? '' : name.slice(dot).toLowerCase();
}

export function joinPath(parent: string, name: string): string {
  const cleanName = normalisePath(name);
  const cleanParent = normalisePath(parent);
  return cleanParent ? `${cleanParent}/${cleanName}` : cleanName;
}

export function isProtectedPath(path: string): boolean {
  return normalisePath(path)
    .split('/')
    .some((c) => c !== '' && (protectedDirs.has(c) || protectedFiles.has(c) || c.startsWith('.godot')));
}

/** Engine-owned: the desktop never uploads these. */
export function isSyncReadonly(path: string): boolean {
  const lower = normalisePath(path).toLowerCase();
  if (readonlyExactPaths.has(lower)) return true;
  return readonlyFolderPrefixes.some((p) => lower === p.slice(0, -1) || lower.startsWith(p));
}

export function isHiddenFromLists(path: string): boolean {
  return hiddenBasenames.has(baseName(path)) || isSyncReadonly(path);
}

export function isEngineGenerated(path: string): boolean {
  return extensionOf(path) === '.import';
}

const RESERVED_NAMES = new Set([
  'CON',
  'PRN',
  'AUX',
  'NUL',
  ...Array.from({ length: 9 }, (_, i) => `COM${i + 1}`),
  ...Array.from({ length: 9 }, (_, i) => `LPT${i + 1}`),
]);

export type NameKind = 'file' | 'folder';

/** Why a new name is refused: keys of the studio namespace with their English. */
export const NAME_PROBLEM_TEXTS = {
  'codeWorkspace.name.required': 'Name is required',
  'codeWorkspace.name.tooLong': 'Name is too long',
  'codeWorkspace.name.slash': 'Name cannot contain "/" or "\\"',
  'codeWorkspace.name.reserved': 'Reserved name',
  'codeWorkspace.name.reservedSystem': 'Reserved system name',
  'codeWorkspace.name.invalidCharacters': 'Name contains invalid characters',
  'codeWorkspace.name.fileDot': 'New files cannot start with "."',
  'codeWorkspace.name.needsExtension': 'File needs an extension (e.g. .gd, .ts, .png)',
  'codeWorkspace.name.extensionNotAllowed': 'Extension "{{ext}}" isn\'t allowed',
  'codeWorkspace.name.folderDot': 'Folder names cannot start with "."',
} as const;

export type NameProblem = keyof typeof NAME_PROBLEM_TEXTS;
export type NameCheck = { ok: true } | { ok: false; problem: NameProblem; vars?: { ext: string }; reason: string };

/** Whether a new file or folder name is acceptable, with the problem (and its English) when it is not. */
export function checkName(name: string, kind: NameKind): NameCheck {
  const no = (problem: NameProblem, vars?: { ext: string }): NameCheck => {
    const reason = NAME_PROBLEM_TEXTS[problem].replace('{{ext}}', vars?.ext ?? '');
    return vars ? { ok: false, problem, vars, reason } : { ok: false, problem, reason };
  };
  if (name === '') return no('codeWorkspace.name.required');
  if (name.length > 200) return no('codeWorkspace.name.tooLong');
  if (name.includes('/') || name.includes('\\')) return no('codeWorkspace.name.slash');
  if (name === '.' || name === '..') return no('codeWorkspace.name.reserved');
  if (RESERVED_NAMES.has(name.toUpperCase())) return no('codeWorkspace.name.reservedSystem');
  // eslint-disable-next-line no-control-regex
  if (/[\u0000-\u001f]/.test(name)) return no('codeWorkspace.name.invalidCharacters');
  if (kind === 'file') {
    if (name.startsWith('.')) return no('codeWorkspace.name.fileDot');
    const ext = extensionOf(name);
    if (!ext) return no('codeWorkspace.name.needsExtension');
    if (!allowedExtensions.has(ext)) return no('codeWorkspace.name.extensionNotAllowed', { ext });
  } else if (name.startsWith('.')) {
    return no('codeWorkspace.name.folderDot');
  }
  return { ok: true };
}

export const syncRules = {
  merged: MERGED_RULES,
  inlineMaxBytes: INLINE_MAX_BYTES,
  normalisePath,
  baseName,
  extensionOf,
  joinPath,
  isProtectedPath,
  isSyncReadonly,
  isHiddenFromLists,
  isEngineGenerated,
  checkName,
};
