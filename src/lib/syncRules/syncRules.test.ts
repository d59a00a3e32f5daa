import { describe, expect, it } from 'vitest';
import sharedCases from '../../../native/sync_rules.cases.json';
import godotDoc from '../../../native/sync_rules.json';
import webDoc from '../../../native/sync_rules.web.json';
import { fillText } from '../i18n/useTexts';
import {
  checkName,
  NAME_PROBLEM_TEXTS,
  extensionOf,
  INLINE_MAX_BYTES,
  isEngineGenerated,
  isHiddenFromLists,
  isProtectedPath,
  isSyncReadonly,
  joinPath,
  MERGED_RULES,
} from './index';

interface SharedCase {
  path: string;
  protected: boolean;
  readonly: boolean;
  hidden: boolean;
  engineGenerated: boolean;
}

describe('merged rule set', () => {
  it('takes the union of both documents, Godot first, and the smaller inline cap', () => {
    expect(MERGED_RULES.allowedExtensions).toHaveLength(56);
    expect(MERGED_RULES.allowedExtensionlessFiles).toHaveLength(6);
    expect(MERGED_RULES.protectedDirs).toHaveLength(18);
    expect(MERGED_RULES.protectedFiles).toHaveLength(5);
    expect(MERGED_RULES.syncReadonlyPrefixes).toEqual(['addons/', '.korvel_meta.json', '.korvel/', 'vite.config.ts', 'tsconfig.json']);
    expect(MERGED_RULES.hiddenFileBasenames).toEqual(['.gdkeep']);
    expect(MERGED_RULES.allowedExtensions.slice(0, godotDoc.allowed_extensions.length)).toEqual(godotDoc.allowed_extensions);
    expect(INLINE_MAX_BYTES).toBe(Math.min(godotDoc.inline_max_bytes, webDoc.inline_max_bytes));
    expect(INLINE_MAX_BYTES).toBe(8388608);
  });
});

describe('path cases shared with the native rules test', () => {
  it.each((sharedCases.cases as SharedCase[]).map((c) => [c.path, c] as const))('%j', (_path, c) => {
    expect({
      protected: isProtectedPath(c.path),
      readonly: isSyncReadonly(c.path),
      hidden: isHiddenFromLists(c.path),
      engineGenerated: isEngineGenerated(c.path),
    }).toEqual({ protected: c.protected, readonly: c.readonly, hidden: c.hidden, engineGenerated: c.engineGenerated });
  });
});

describe('path helpers', () => {
  it.each([
    ['.gitignore', ''],
    ['Main.GD', '.gd'],
    ['a/b.tar.gz', '.gz'],
    ['a.b/c', ''],
    ['x\\y.PNG', '.png'],
  ])('extension of %j is %j', (path, ext) => expect(extensionOf(path)).toBe(ext));

  it.each([
    ['', 'a.txt', 'a.txt'],
    ['/src\\ui', '\\b.ts', 'src/ui/b.ts'],
    ['src', '/c.ts', 'src/c.ts'],
  ])('joins %j and %j', (parent, name, joined) => expect(joinPath(parent, name)).toBe(joined));
});

describe('name check', () => {
  it.each([
    ['', 'file', 'Name is required'],
    ['a'.repeat(201), 'file', 'Name is too long'],
    ['a/b.ts', 'file', 'Name cannot contain "/" or "\\"'],
    ['a\\b.ts', 'folder', 'Name cannot contain "/" or "\\"'],
    ['..', 'folder', 'Reserved name'],
    ['con', 'folder', 'Reserved system name'],
    ['CON', 'folder', 'Reserved system name'],
    ['lpt9', 'file', 'Reserved system name'],
    ['a\u0007.ts', 'file', 'Name contains invalid characters'],
    ['.env', 'file', 'New files cannot start with "."'],
    ['README', 'file', 'File needs an extension (e.g. .gd, .ts, .png)'],
    ['tool.exe', 'file', 'Extension ".exe" isn\'t allowed'],
    ['.hidden', 'folder', 'Folder names cannot start with "."'],
  ] as const)('%j as %s: %s', (name, kind, reason) => {
    const check = checkName(name, kind);
    expect(check).toMatchObject({ ok: false, reason });
    // the English shown is the text of the problem's key, so every language has it
    if (check.ok) return;
    expect(fillText(NAME_PROBLEM_TEXTS[check.problem], check.vars)).toBe(reason);
  });

  it.each([
    ['con.txt', 'file'],
    ['Main.GD', 'file'],
    ['scene.tsx', 'file'],
    ['levels', 'folder'],
    ['a'.repeat(196) + '.txt', 'file'],
  ] as const)('accepts %j as %s', (name, kind) => expect(checkName(name, kind)).toEqual({ ok: true }));
});
