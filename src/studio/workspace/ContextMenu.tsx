// The workspace's context menu: opened at the pointer, kept inside the window, driven
// by the keyboard, closed by a press outside it (but not by the press that opened it).
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { cn } from '../../components/kit';

export type ContextMenuEntry =
  { kind: 'divider' } | { kind: 'item'; id: string; label: string; danger?: boolean; disabled?: boolean; onSelect: () => void };

export const MENU_MIN_WIDTH = 220;
const EDGE = 8;
const GRACE_MS = 50;

/** Where a menu of the given size opens for a point, kept `EDGE` px inside the window. */
export function placeAtPoint(x: number, y: number, size: { width: number; height: number }, viewport: { width: number; height: number }) {
  const width = Math.max(MENU_MIN_WIDTH, size.width);
  return {
    left: Math.max(EDGE, Math.min(x, viewport.width - EDGE - width)),
    top: Math.max(EDGE, Math.min(y, viewport.height - EDGE - size.height)),
  };
}

/** The next enabled item from `from` in a direction, wrapping around. */
export function nextEnabled(entries: readonly ContextMenuEntry[], from: number, step: 1 | -1): number {
  const n = entries.length;
  for (let i = 1; i <= n; i++) {
    const at = (((from + step * i) % n) + n) % n;
    const e = entries[at];
    if (e.kind === 'item' && !e.disabled) return at;
  }
  return -1;
}

export interface ContextMenuProps {
  x: number;
  y: number;
  label: string;
  entries: ContextMenuEntry[];
  onClose: () => void;
}

export function ContextMenu({ x, y, label, entries, onClose }: ContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState({ left: x, top: y });
  const [focus, setFocus] = useState(() => nextEnabled(entries, -1, 1));
  const openedAt = useRef(performance.now());
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    setPlace(
      placeAtPoint(x, y, { width: el.offsetWidth, height: el.offsetHeight }, { width: window.innerWidth, height: window.innerHeight }),
    );
    el.focus({ preventScroll: true });
  }, [x, y]);

  useEffect(() => {
    const outside = (event: MouseEvent) => {
      if (performance.now() - openedAt.current < GRACE_MS) return;
      if (ref.current && !ref.current.contains(event.target as Node)) closeRef.current();
    };
    document.addEventListener('mousedown', outside, true);
    document.addEventListener('contextmenu', outside, true);
    return () => {
      document.removeEventListener('mousedown', outside, true);
      document.removeEventListener('contextmenu', outside, true);
    };
  }, []);

  const choose = (entry: ContextMenuEntry | undefined) => {
    if (!entry || entry.kind !== 'item' || entry.disabled) return;
    onClose();
    entry.onSelect();
  };

  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onClose();
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      setFocus((f) => nextEnabled(entries, f, event.key === 'ArrowDown' ? 1 : -1));
    } else if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      choose(entries[focus]);
    }
  };

  return createPortal(
    <div
      ref={ref}
      role="menu"
      aria-label={label}
      tabIndex={-1}
      onKeyDown={onKeyDown}
      onContextMenu={(e) => e.preventDefault()}
      className="fixed z-[1300] min-w-[220px] rounded-lg border border-border bg-elevated py-1 text-sm text-fg shadow-lg outline-none"
      style={{ left: place.left, top: place.top }}
      data-testid="code-context-menu"
    >
      {entries.map((entry, i) =>
        entry.kind === 'divider' ? (
          <div key={`d${i}`} role="separator" className="my-1 h-px bg-border" />
        ) : (
          <div
            key={entry.id}
            role="menuitem"
            aria-disabled={entry.disabled || undefined}
            onMouseEnter={() => !entry.disabled && setFocus(i)}
            onClick={() => choose(entry)}
            className={cn(
              'cursor-default select-none px-3 py-1.5',
              entry.disabled ? 'opacity-40' : focus === i && 'bg-pill',
              entry.danger && 'text-failed',
            )}
          >
            {entry.label}
          </div>
        ),
      )}
    </div>,
    document.body,
  );
}
