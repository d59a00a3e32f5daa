// The bar of open files: click to activate, drag to reorder, right click for the menu.
import { useTranslation } from 'react-i18next';
import { cn } from '../../components/kit';
import { FileIcon } from './fileIcons';
import { useTabDrag } from './useTabDrag';

export interface TabBarProps {
  open: readonly string[];
  active: string | null;
  dirty: ReadonlySet<string>;
  onActivate: (path: string) => void;
  onClose: (path: string) => void;
  onMenu: (path: string, x: number, y: number) => void;
  onReorder: (from: string, to: string) => void;
}

export function TabBar({ open, active, dirty, onActivate, onClose, onMenu, onReorder }: TabBarProps) {
  const { t } = useTranslation('studio');
  const { dragging, over, onPointerDown, swallowClick } = useTabDrag(onReorder);
  if (open.length === 0) {
    return (
      <div className="flex-1 truncate px-3 py-2 text-xs text-fg-tertiary">
        {t('codeWorkspace.tabs.none', 'No file open. Pick one from the tree on the left.')}
      </div>
    );
  }
  return (
    <div role="tablist" className="flex min-w-0 flex-1 overflow-x-auto" data-testid="tab-bar">
      {open.map((path) => {
        const name = path.slice(path.lastIndexOf('/') + 1);
        const isActive = path === active;
        return (
          <div
            key={path}
            role="tab"
            aria-selected={isActive}
            title={path}
            onPointerDown={(e) => onPointerDown(path, e)}
            onClick={() => {
              if (!swallowClick()) onActivate(path);
            }}
            onAuxClick={(e) => e.button === 1 && onClose(path)}
            onContextMenu={(e) => {
              e.preventDefault();
              onMenu(path, e.clientX, e.clientY);
            }}
            className={cn(
              'group flex shrink-0 cursor-pointer select-none items-center gap-1.5 border-r border-border px-3 py-1.5 text-xs',
              isActive ? 'bg-background text-fg' : 'text-fg-secondary hover:bg-pill',
              dragging === path && 'opacity-60',
              dragging && over === path && dragging !== path && 'ring-1 ring-inset ring-accent',
            )}
            data-tab={path}
            data-dragging={dragging === path || undefined}
          >
            <FileIcon path={path} />
            <span className="max-w-[180px] truncate">{name}</span>
            {dirty.has(path) && (
              <span className="text-[10px] text-attention" aria-hidden>
                ●
              </span>
            )}
            <button
              type="button"
              aria-label={t('codeWorkspace.tabs.close', 'Close {{name}}', { name })}
              className="invisible rounded px-0.5 hover:bg-pill group-hover:visible"
              onClick={(e) => {
                e.stopPropagation();
                onClose(path);
              }}
            >
              ×
            </button>
          </div>
        );
      })}
    </div>
  );
}
