// The action menu: a popover beside its trigger, a bottom sheet of items on phones.
import {
  cloneElement,
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type ReactElement,
  type ReactNode,
} from 'react';
import { createPortal } from 'react-dom';
import { cn } from '../cn';
import type { IconType } from '../icons';
import { semAttributes } from '../../../lib/telemetry/sem';
import { useIsPhone, useOverlayEntry, usePortalTarget } from './overlayStack';
import { Sheet } from './Sheet';

export interface MenuItemSpec {
  key: string;
  label: ReactNode;
  icon?: IconType;
  tone?: 'default' | 'danger';
  disabled?: boolean;
  onSelect?: () => void;
  sem?: string;
}

type TriggerProps = {
  onClick?: (e: React.MouseEvent) => void;
  onKeyDown?: (e: ReactKeyboardEvent) => void;
  'aria-haspopup'?: string;
  'aria-expanded'?: boolean;
  'aria-controls'?: string;
  ref?: React.Ref<HTMLElement>;
};

export interface MenuProps {
  trigger: ReactElement<TriggerProps>;
  label: string;
  items: MenuItemSpec[];
  /** Shown above the items (an account header, a switch). */
  content?: ReactNode;
  align?: 'end' | 'start';
  open?: boolean;
  defaultOpen?: boolean;
  onOpenChange?: (open: boolean) => void;
  zIndex?: number;
  className?: string;
}

export interface MenuPlacement {
  top: number;
  left: number;
  width: number;
  maxHeight: number;
  above: boolean;
}

const GAP = 6;
const EDGE = 8;

/** Where the popover goes for a trigger box, its own natural size and the viewport. */
export function placeMenu(
  trigger: { top: number; bottom: number; left: number; right: number },
  menu: { width: number; height: number },
  viewport: { width: number; height: number },
  align: 'end' | 'start',
): MenuPlacement {
  const width = Math.min(Math.max(menu.width, 224), Math.min(320, viewport.width - 16));
  const maxHeight = Math.min(440, viewport.height - 16);
  const height = Math.min(menu.height, maxHeight);
  const below = viewport.height - EDGE - (trigger.bottom + GAP);
  const aboveRoom = trigger.top - GAP - EDGE;
  const above = height > below && aboveRoom > below;
  const top = above ? Math.max(EDGE, trigger.top - GAP - height) : trigger.bottom + GAP;
  const rawLeft = align === 'end' ? trigger.right - width : trigger.left;
  const left = Math.min(Math.max(EDGE, rawLeft), viewport.width - EDGE - width);
  return { top, left, width, maxHeight, above };
}

const enabledItems = (root: HTMLElement | null) =>
  Array.from(root?.querySelectorAll<HTMLElement>('[role="menuitem"]:not([aria-disabled="true"])') ?? []);

export function Menu(props: MenuProps) {
  const { trigger, items, align = 'end', zIndex = 1000 } = props;
  const [own, setOwn] = useState(props.defaultOpen ?? false);
  const open = props.open ?? own;
  const isPhone = useIsPhone();
  const target = usePortalTarget();
  const menuId = useId();
  const triggerRef = useRef<HTMLElement | null>(null);
  const menuRef = useRef<HTMLDivElement | null>(null);
  const [place, setPlace] = useState<MenuPlacement | null>(null);
  const firstFocus = useRef<'first' | 'last'>('first');
  const onOpenChange = props.onOpenChange;
  useOverlayEntry('overlay', open && !isPhone);

  const setOpen = useCallback(
    (next: boolean) => {
      if (props.open === undefined) setOwn(next);
      onOpenChange?.(next);
    },
    [props.open, onOpenChange],
  );
  const closeAndReturn = useCallback(() => {
    setOpen(false);
    triggerRef.current?.focus({ preventScroll: true });
  }, [setOpen]);

  const measure = useCallback(() => {
    const t = triggerRef.current;
    const m = menuRef.current;
    if (!t || !m) return;
    const r = t.getBoundingClientRect();
    if (r.bottom < 0 || r.top > window.innerHeight) {
      setOpen(false);
      return;
    }
    setPlace(
      placeMenu(r, { width: m.scrollWidth, height: m.scrollHeight }, { width: window.innerWidth, height: window.innerHeight }, align),
    );
  }, [align, setOpen]);

  useLayoutEffect(() => {
    if (!open || isPhone) {
      setPlace(null);
      return;
    }
    measure();
    window.addEventListener('resize', measure);
    window.addEventListener('scroll', measure, true);
    return () => {
      window.removeEventListener('resize', measure);
      window.removeEventListener('scroll', measure, true);
    };
  }, [open, isPhone, measure]);

  // The first (or last) item takes focus once the popover is placed and visible.
  const placed = place !== null;
  useEffect(() => {
    if (!open || (!placed && !isPhone)) return;
    const frame = requestAnimationFrame(() => {
      const list = enabledItems(menuRef.current);
      (firstFocus.current === 'last' ? list[list.length - 1] : list[0])?.focus({ preventScroll: true });
    });
    return () => cancelAnimationFrame(frame);
  }, [open, placed, isPhone]);

  useEffect(() => {
    if (!open || isPhone) return;
    const onDown = (e: PointerEvent) => {
      const node = e.target as Node;
      if (triggerRef.current?.contains(node) || menuRef.current?.contains(node)) return;
      const active = document.activeElement;
      const focusInside = !active || active === document.body || menuRef.current?.contains(active);
      setOpen(false);
      if (focusInside) triggerRef.current?.focus({ preventScroll: true });
    };
    document.addEventListener('pointerdown', onDown, true);
    return () => document.removeEventListener('pointerdown', onDown, true);
  }, [open, isPhone, setOpen]);

  const select = (item: MenuItemSpec) => {
    if (item.disabled) return;
    closeAndReturn();
    item.onSelect?.();
  };

  const onMenuKey = (e: ReactKeyboardEvent) => {
    const list = enabledItems(menuRef.current);
    const at = list.indexOf(document.activeElement as HTMLElement);
    const move = (i: number) => {
      e.preventDefault();
      list[(i + list.length) % list.length]?.focus();
    };
    if (e.key === 'ArrowDown') move(at + 1);
    else if (e.key === 'ArrowUp') move(at < 0 ? list.length - 1 : at - 1);
    else if (e.key === 'Home') move(0);
    else if (e.key === 'End') move(list.length - 1);
    else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      closeAndReturn();
    } else if (e.key === 'Tab') {
      e.preventDefault();
      closeAndReturn();
    }
  };

  const original = trigger.props;
  const triggerEl = cloneElement(trigger, {
    ref: (node: HTMLElement | null) => {
      triggerRef.current = node;
    },
    'aria-haspopup': 'menu',
    'aria-expanded': open,
    'aria-controls': open ? menuId : undefined,
    onClick: (e: React.MouseEvent) => {
      original.onClick?.(e);
      firstFocus.current = 'first';
      setOpen(!open);
    },
    onKeyDown: (e: ReactKeyboardEvent) => {
      original.onKeyDown?.(e);
      if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
      e.preventDefault();
      const which = e.key === 'ArrowDown' ? 'first' : 'last';
      if (open) {
        const list = enabledItems(menuRef.current);
        (which === 'first' ? list[0] : list[list.length - 1])?.focus();
        return;
      }
      firstFocus.current = which;
      setOpen(true);
    },
  });

  const list = (
    <div
      ref={menuRef}
      id={menuId}
      role="menu"
      aria-label={props.label}
      onKeyDown={onMenuKey}
      className={cn(!isPhone && 'overflow-y-auto rounded-xl border border-border bg-elevated p-1 shadow-popover', props.className)}
      style={
        isPhone
          ? undefined
          : {
              position: 'fixed',
              zIndex,
              top: place?.top ?? -9999,
              left: place?.left ?? -9999,
              minWidth: 224,
              width: place?.width,
              maxHeight: place?.maxHeight,
              transformOrigin: place?.above ? 'bottom' : 'top',
              // Transparent, not hidden, while it is measured: a hidden element (and a
              // transition out of hidden) cannot take focus.
              opacity: place ? 1 : 0,
              pointerEvents: place ? undefined : 'none',
              transitionProperty: 'opacity, transform',
            }
      }
    >
      {props.content}
      {items.map((item) => {
        const IconC = item.icon;
        return (
          <div
            key={item.key}
            role="menuitem"
            tabIndex={-1}
            aria-disabled={item.disabled || undefined}
            {...semAttributes(item.sem)}
            onClick={() => select(item)}
            onKeyDown={(e) => {
              if (e.key === 'Enter' || e.key === ' ') {
                e.preventDefault();
                select(item);
              }
            }}
            className={cn(
              'flex h-10 cursor-pointer items-center gap-3 rounded-lg px-3 text-sm outline-none hover:bg-pill focus:bg-pill',
              item.tone === 'danger' && 'text-failed',
              item.disabled && 'cursor-default opacity-40',
            )}
          >
            <span className="flex w-4 justify-center">{IconC ? <IconC width={16} height={16} aria-hidden="true" /> : null}</span>
            <span className="min-w-0 flex-1 truncate">{item.label}</span>
          </div>
        );
      })}
    </div>
  );

  return (
    <>
      {triggerEl}
      {open && !isPhone ? createPortal(list, target) : null}
      {isPhone ? (
        <Sheet
          open={open}
          onOpenChange={(v) => (v ? setOpen(true) : closeAndReturn())}
          title={props.label}
          hideTitle
          padded={false}
          side="bottom"
          zIndex={zIndex}
        >
          {list}
        </Sheet>
      ) : null}
    </>
  );
}
