import { describe, expect, it } from 'vitest';
import { nextEnabled, placeAtPoint, type ContextMenuEntry } from './ContextMenu';
import { renameAllowed } from './dialogs';
import { fileIconOf } from './fileIcons';
import { formatSize, megabytes, saveShortcut } from './format';
import { menuEntries, type MenuHandlers } from './menus';
import { quickOpenCandidates, rankPaths, scorePath } from './quickOpen';
import { syncPillOf } from './syncPill';
import { closeActionsEnabled, closeTabs, moveTab, touchRecent, type CloseAction } from './tabs';
import { buildTree, moveTarget, type TreeNode } from './tree';

const shape = (nodes: TreeNode[]): unknown => nodes.map((n) => (n.kind === 'folder' ? { [n.name + '/']: shape(n.children) } : n.name));

describe('tree built from the file list', () => {
  it.each([
    ['placeholder keeps its folders, the file stays hidden', ['assets/ui/.gdkeep'], [{ 'assets/': [{ 'ui/': [] }] }]],
    [
      'folders first, then names by collation',
      ['b.gd', 'a/z.gd', 'A.gd', 'c/x.gd', 'file10.gd', 'file2.gd'],
      [{ 'a/': ['z.gd'] }, { 'c/': ['x.gd'] }, 'A.gd', 'b.gd', 'file2.gd', 'file10.gd'],
    ],
    ['engine-owned paths are left out', ['addons/plugin/plugin.gd', 'scripts/player.gd'], [{ 'scripts/': ['player.gd'] }]],
    ['empty parts are dropped', ['scripts//enemy.gd', '/main.gd'], [{ 'scripts/': ['enemy.gd'] }, 'main.gd']],
  ])('%s', (_name, paths, expected) => {
    expect(shape(buildTree(paths.map((path) => ({ path, size: 1 }))).children)).toEqual(expected);
  });

  // The quick order must give exactly the collator's order, whatever the names hold.
  it.each([
    ['digit runs by value, leading zeros', ['f10.gd', 'f9.gd', 'f010.gd', 'f1.gd', 'f0.gd', 'f2a.gd', 'f2.gd']],
    ['punctuation against digits and letters', ['a_b.gd', 'a-b.gd', 'a.b.gd', 'a1.gd', 'ab.gd', 'a b.gd', 'a~.gd', 'a(1).gd']],
    ['case and length', ['B.gd', 'a.gd', 'A.gd', 'b', 'ba', 'Ba.gd', 'a']],
    ['letters outside ASCII', ['é.gd', 'e.gd', 'f.gd', 'ж.gd', '日本.gd', 'z.gd', 'É1.gd']],
  ])('names sort as the collator sorts them: %s', (_name, names) => {
    const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });
    const sorted = buildTree(names.map((path) => ({ path, size: 1 }))).children.map((n) => n.name);
    for (let i = 1; i < sorted.length; i++)
      expect(collator.compare(sorted[i - 1], sorted[i]), `${sorted[i - 1]} before ${sorted[i]}`).toBeLessThanOrEqual(0);
    expect([...sorted].sort()).toEqual([...names].sort());
  });

  it.each([
    ['scripts/player.gd', 'actors', 'actors/player.gd'],
    ['scripts/player.gd', '', 'player.gd'],
    ['scripts/player.gd', 'scripts', null],
    ['main.gd', '', null],
  ])('drop of %s onto "%s" moves it to %s', (path, folder, expected) => {
    expect(moveTarget(path, folder)).toBe(expected);
  });
});

describe('quick open', () => {
  it.each([
    ['main.gd', 'main.gd', 10_000],
    ['scripts/main.gd', 'scripts/main.gd', 10_000],
    ['scripts/main.gd', 'main', 5_000 - 15],
    ['scripts/main.gd', 'scr', 4_000 - 15],
    ['scripts/domain_main.gd', 'main', 3_000 - 2 - 22],
    ['scripts/main.gd', 's/m', 2_000 - 6 - 15],
    ['scripts/main.gd', 'smd', 1_000 - 15],
    ['scripts/main.gd', 'zz', null],
    ['Scripts/Main.GD', 'main.gd', 10_000],
  ])('%s for "%s" scores %s', (path, query, score) => {
    expect(scorePath(path, query)).toBe(score);
  });

  it('ranks a base-name prefix over a containment, ties in list order', () => {
    const files = ['scenes/domain_main.tscn', 'main.gd', 'b/main_x.gd', 'a/main_x.gd'];
    expect(rankPaths(files, 'MAIN', [])).toEqual(['main.gd', 'b/main_x.gd', 'a/main_x.gd', 'scenes/domain_main.tscn']);
  });

  it('offers recent files first and fills up when fewer than eight', () => {
    const files = Array.from({ length: 60 }, (_, i) => `f${i}.gd`);
    expect(rankPaths(files, '', ['f5.gd', 'gone.gd', 'f2.gd']).slice(0, 4)).toEqual(['f5.gd', 'f2.gd', 'f0.gd', 'f1.gd']);
    expect(rankPaths(files, '', [])).toHaveLength(50);
    const many = files.slice(10, 20);
    expect(rankPaths(files, ' ', many)).toEqual(many);
  });

  it('leaves hidden and engine-owned files out of the candidates', () => {
    expect(quickOpenCandidates(['a/.gdkeep', 'addons/x.gd', 'main.gd'])).toEqual(['main.gd']);
  });
});

describe('tab close rules', () => {
  const open = ['a', 'b', 'c'];
  it.each<[CloseAction, string, string, string[], string | null]>([
    ['close', 'b', 'b', ['a', 'c'], 'c'],
    ['close', 'c', 'c', ['a', 'b'], 'b'],
    ['close', 'a', 'c', ['b', 'c'], 'c'],
    ['closeOthers', 'b', 'a', ['b'], 'b'],
    ['closeRight', 'a', 'c', ['a'], 'a'],
    ['closeRight', 'b', 'a', ['a', 'b'], 'a'],
    ['closeSaved', 'a', 'a', ['b'], 'b'],
    ['closeSaved', 'a', 'b', ['b'], 'b'],
    ['closeAll', 'a', 'b', [], null],
  ])('%s on %s with %s active', (action, path, active, expectedOpen, expectedActive) => {
    expect(closeTabs({ open, active }, action, path, new Set(['b']))).toEqual({ open: expectedOpen, active: expectedActive });
  });

  it('closing the only tab leaves none active', () => {
    expect(closeTabs({ open: ['a'], active: 'a' }, 'close', 'a', new Set())).toEqual({ open: [], active: null });
  });

  it('enables the menu actions by position and dirt', () => {
    expect(closeActionsEnabled(['a'], 'a', new Set(['a']))).toMatchObject({ closeOthers: false, closeRight: false, closeSaved: false });
    expect(closeActionsEnabled(open, 'b', new Set())).toMatchObject({ closeOthers: true, closeRight: true, closeSaved: true });
  });

  it('keeps sixteen recent files, newest first, and reorders tabs', () => {
    let recent: string[] = [];
    for (let i = 0; i < 20; i++) recent = touchRecent(recent, `f${i}`);
    recent = touchRecent(recent, 'f10');
    expect(recent).toHaveLength(16);
    expect(recent.slice(0, 2)).toEqual(['f10', 'f19']);
    expect(moveTab(open, 'a', 'c')).toEqual(['b', 'c', 'a']);
  });
});

describe('menus', () => {
  const handlers = (isDesktop: boolean): MenuHandlers => ({
    text: (_k, f) => f,
    isDesktop,
    open: ['a', 'b'],
    dirty: new Set(),
    close: () => {},
    copyPath: () => {},
    addToChat: () => {},
    reveal: () => {},
    rename: () => {},
    remove: () => {},
    create: () => {},
  });
  const labels = (entries: ContextMenuEntry[]) => entries.map((e) => (e.kind === 'divider' ? '—' : e.disabled ? `(${e.label})` : e.label));

  it.each([
    [
      'tab',
      { kind: 'tab', path: 'b' },
      false,
      ['Close', 'Close Others', '(Close to the Right)', 'Close Saved', 'Close All', '—', 'Copy Path', 'Add to Korvel Chat'],
    ],
    [
      'file on the desktop',
      { kind: 'file', path: 'a' },
      true,
      ['Show in Files', '—', 'Rename', 'Delete', '—', 'Copy Path', 'Add to Korvel Chat'],
    ],
    ['tree root', { kind: 'folder', path: '' }, false, ['New File', 'New Folder', '—', '(Copy Path)', '(Add to Korvel Chat)']],
    [
      'folder on the desktop',
      { kind: 'folder', path: 'x' },
      true,
      ['New File', 'New Folder', '—', 'Show in Files', '—', 'Copy Path', 'Add to Korvel Chat'],
    ],
  ] as const)('%s', (_name, target, desktop, expected) => {
    expect(labels(menuEntries(target, handlers(desktop)))).toEqual(expected);
  });

  it('keyboard moves over enabled items and wraps; the menu stays inside the window', () => {
    const entries = menuEntries({ kind: 'folder', path: '' }, handlers(false));
    expect(nextEnabled(entries, 0, 1)).toBe(1);
    expect(nextEnabled(entries, 1, 1)).toBe(0);
    expect(nextEnabled(entries, 0, -1)).toBe(1);
    expect(placeAtPoint(990, 790, { width: 100, height: 200 }, { width: 1000, height: 800 })).toEqual({ left: 772, top: 592 });
    expect(placeAtPoint(-5, 2, { width: 300, height: 10 }, { width: 1000, height: 800 })).toEqual({ left: 8, top: 8 });
  });
});

describe('status bar and small texts', () => {
  it.each([
    [{ status: 'connected', mirrorErrors: ['a', 'b'], mirrorProgress: null }, 'bad', '{{count}} files failed to sync — retry', 'mirror'],
    [{ status: 'error', mirrorErrors: [], mirrorProgress: null }, 'bad', 'Sync error — retry', 'reconnect'],
    [{ status: 'degraded', mirrorErrors: null, mirrorProgress: null }, 'bad', 'Sync stuck — retry', 'reconnect'],
    [{ status: 'disconnected', mirrorErrors: null, mirrorProgress: null }, 'bad', 'Reconnecting…', 'reconnect'],
    [{ status: 'snapshotting', mirrorErrors: null, mirrorProgress: null }, 'busy', 'Loading project files…', undefined],
    [{ status: 'connecting', mirrorErrors: null, mirrorProgress: null }, 'busy', 'Connecting…', undefined],
    [{ status: 'connected', mirrorErrors: null, mirrorProgress: null }, 'ok', 'Synced', undefined],
  ] as const)('pill for %o', (state, kind, text, retry) => {
    const pill = syncPillOf({ ...state, mirrorErrors: state.mirrorErrors ? [...state.mirrorErrors] : null });
    expect([pill?.kind, pill?.text, pill?.retry]).toEqual([kind, text, retry]);
  });

  it('mirroring shows done of total, percent capped at 100; idle shows nothing', () => {
    expect(
      syncPillOf({ status: 'connected', mirrorErrors: null, mirrorProgress: { total: 3, downloaded: 1, skipped: 1, errors: 0 } })?.vars,
    ).toEqual({ done: 2, total: 3, percent: 67 });
    expect(
      syncPillOf({ status: 'connected', mirrorErrors: null, mirrorProgress: { total: 0, downloaded: 2, skipped: 0, errors: 0 } })?.vars,
    ).toEqual({ done: 2, total: 0, percent: 100 });
    expect(syncPillOf({ status: 'idle', mirrorErrors: null, mirrorProgress: null })).toBeNull();
  });

  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1024 * 1024, '1.0 MB'],
    [12_000_000, '11.4 MB'],
    [1024 ** 3, '1.00 GB'],
  ])('%i bytes read %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it('megabytes and the save shortcut', () => {
    expect(megabytes(3.21 * 1024 * 1024, 2)).toBe('3.21');
    expect(saveShortcut('MacIntel')).toBe('⌘S');
    expect(saveShortcut('iPad')).toBe('⌘S');
    expect(saveShortcut('Linux x86_64')).toBe('Ctrl+S');
  });

  it.each([
    ['scenes/x.korvel_meta.json', 'gear', '#FF6B9D'],
    ['a/b.GD', 'file-code', '#FF8C00'],
    ['icon.svg', 'vector-square', '#FFB300'],
    ['Makefile', 'file', '#90A4AE'],
    ['dir.v2/readme', 'file', '#90A4AE'],
  ])('icon of %s', (path, glyph, color) => {
    expect(fileIconOf(path)).toEqual({ glyph, color });
  });

  it.each([
    ['player.gd', 'enemy.gd', true],
    ['  ', 'a.gd', false],
    ['a/b.gd', 'a.gd', false],
    ['a\\b.gd', 'a.gd', false],
    ['..', 'a.gd', false],
    [' a.gd ', 'a.gd', false],
  ])('rename to "%s" from %s allowed: %s', (name, current, allowed) => {
    expect(renameAllowed(name, current)).toBe(allowed);
  });
});
