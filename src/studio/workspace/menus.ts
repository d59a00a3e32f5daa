// The entries of the tab, file and folder menus.
import type { ContextMenuEntry } from './ContextMenu';
import { closeActionsEnabled, type CloseAction } from './tabs';
import type { MenuTarget } from './types';

export interface MenuHandlers {
  text: (key: string, fallback: string) => string;
  isDesktop: boolean;
  open: readonly string[];
  dirty: ReadonlySet<string>;
  close: (action: CloseAction, path: string) => void;
  copyPath: (path: string, target: string) => void;
  addToChat: (path: string, target: string) => void;
  reveal: (path: string) => void;
  rename: (path: string) => void;
  remove: (path: string) => void;
  create: (kind: 'file' | 'folder', parent: string) => void;
}

const divider: ContextMenuEntry = { kind: 'divider' };

export function menuEntries(target: MenuTarget, h: MenuHandlers): ContextMenuEntry[] {
  const item = (
    id: string,
    key: string,
    fallback: string,
    onSelect: () => void,
    extra: Partial<Extract<ContextMenuEntry, { kind: 'item' }>> = {},
  ): ContextMenuEntry => ({
    kind: 'item',
    id,
    label: h.text(key, fallback),
    onSelect,
    ...extra,
  });
  const reveal = item('reveal', 'codeWorkspace.menu.reveal', 'Show in Files', () => h.reveal(target.path));
  const targetName = target.kind === 'folder' && target.path === '' ? 'tree-root' : target.kind;
  const shared = (disabled = false) => [
    item('copy', 'codeWorkspace.menu.copyPath', 'Copy Path', () => h.copyPath(target.path, targetName), { disabled }),
    item('chat', 'codeWorkspace.menu.addToChat', 'Add to Korvel Chat', () => h.addToChat(target.path, targetName), { disabled }),
  ];
  if (target.kind === 'tab') {
    const enabled = closeActionsEnabled(h.open, target.path, h.dirty);
    const close = (id: CloseAction, fallback: string) =>
      item(id, `codeWorkspace.menu.${id}`, fallback, () => h.close(id, target.path), { disabled: !enabled[id] });
    return [
      close('close', 'Close'),
      close('closeOthers', 'Close Others'),
      close('closeRight', 'Close to the Right'),
      close('closeSaved', 'Close Saved'),
      close('closeAll', 'Close All'),
      divider,
      ...shared(),
      ...(h.isDesktop ? [divider, reveal] : []),
    ];
  }
  if (target.kind === 'file') {
    return [
      ...(h.isDesktop ? [reveal, divider] : []),
      item('rename', 'codeWorkspace.menu.rename', 'Rename', () => h.rename(target.path)),
      item('delete', 'codeWorkspace.menu.delete', 'Delete', () => h.remove(target.path), { danger: true }),
      divider,
      ...shared(),
    ];
  }
  return [
    item('newFile', 'codeWorkspace.menu.newFile', 'New File', () => h.create('file', target.path)),
    item('newFolder', 'codeWorkspace.menu.newFolder', 'New Folder', () => h.create('folder', target.path)),
    ...(h.isDesktop ? [divider, reveal] : []),
    divider,
    ...shared(target.path === ''),
  ];
}

/** Writes text to the clipboard, through a hidden field when the clipboard refuses. */
export async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    const field = document.createElement('textarea');
    field.value = text;
    field.setAttribute('readonly', '');
    field.style.position = 'fixed';
    field.style.opacity = '0';
    document.body.appendChild(field);
    field.select();
    document.execCommand('copy');
    field.remove();
  }
}
