// The resizable side panel at the right edge (a bottom sheet on phones). Non-blocking by
// default; in modal mode it also locks scrolling, shows a backdrop and traps Tab.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { localStore } from '../../../lib/storage';
import { cn } from '../cn';
import { CloseIcon } from '../icons';
import { clampWidth, effectiveMaxWidth, initialDrawerWidth, keyedWidth, sheetDragCloses } from './drawerWidth';
import { isTopOverlay, trapTab, useFocusEntry, useIsPhone, useOverlayEntry, usePortalTarget, useScrollLock } from './overlayStack';
import { useOverlayTexts } from './overlayTexts';
import { prefersReducedMotion, usePresence } from './presence';

export interface SideDrawerProps {
  open: boolean;
  onClose: () => void;
  mode?: 'non-blocking' | 'modal';
  container?: 'portal' | 'inline';
  title?: ReactNode;
  subtitle?: ReactNode;
  ariaLabel?: string;
  header?: ReactNode;
  headerActions?: ReactNode;
  footer?: ReactNode;
  hideClose?: boolean;
  defaultWidth?: number;
  minWidth?: number;
  maxWidth?: number;
  resizable?: boolean;
  storageKey?: string;
  onResizingChange?: (resizing: boolean) => void;
  phone?: 'sheet' | 'panel';
  sheetHeight?: 'tall' | 'half' | 'auto';
  keepMounted?: boolean;
  zIndex?: number;
  offsetTop?: number;
  offsetBottom?: number;
  closeOnEscape?: boolean;
  autoFocus?: boolean;
  onExitComplete?: () => void;
  children?: ReactNode;
}

const SHEET_HEIGHT = { tall: 'h-[90vh]', half: 'h-[62vh]', auto: 'max-h-[90vh]' } as const;

export function SideDrawer(props: SideDrawerProps) {
  const {
    open,
    onClose,
    mode = 'non-blocking',
    container = 'portal',
    defaultWidth = 380,
    minWidth = 300,
    maxWidth = 560,
    resizable = true,
    closeOnEscape = true,
    autoFocus = true,
    offsetTop = 0,
    offsetBottom = 0,
  } = props;
  const modal = mode === 'modal';
  const isPhone = useIsPhone();
  const asSheet = isPhone && (props.phone ?? 'sheet') === 'sheet';
  const reduced = prefersReducedMotion();
  const presence = usePresence(open, reduced ? 120 : 210, props.onExitComplete);
  const target = usePortalTarget();
  const panel = useRef<HTMLElement>(null);
  const texts = useOverlayTexts();
  const id = useOverlayEntry('drawer', open);
  useScrollLock(open && modal);
  useFocusEntry(open, panel, autoFocus);
  const containerWidth = () => (container === 'inline' ? panel.current?.parentElement?.clientWidth : undefined) ?? window.innerWidth;
  const [width, setWidth] = useState(() =>
    initialDrawerWidth({ storageKey: props.storageKey, defaultWidth, minWidth, maxWidth, containerWidth: window.innerWidth }),
  );
  const [drag, setDrag] = useState(0);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    if (!open || !closeOnEscape) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented || !isTopOverlay(id)) return;
      if (panel.current?.contains(document.activeElement)) return;
      const active = document.activeElement;
      if (!modal && active && active !== document.body) return;
      e.preventDefault();
      closeRef.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, closeOnEscape, id, modal]);

  if (!presence.mounted && !props.keepMounted) return null;
  const hidden = !presence.mounted;
  const max = effectiveMaxWidth(maxWidth, containerWidth());
  const save = (w: number) => {
    if (props.storageKey) localStore.set(props.storageKey, String(Math.round(w)));
  };

  const startResize = (e: React.PointerEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const startX = e.clientX;
    const startW = width;
    let current = startW;
    props.onResizingChange?.(true);
    const shield = document.createElement('div');
    shield.style.cssText = 'position:fixed;inset:0;cursor:col-resize;z-index:99999';
    document.body.appendChild(shield);
    const prevSelect = document.body.style.userSelect;
    document.body.style.userSelect = 'none';
    const onMove = (ev: PointerEvent) => {
      current = clampWidth(startW + (startX - ev.clientX), minWidth, max);
      setWidth(current);
    };
    const onUp = () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      shield.remove();
      document.body.style.userSelect = prevSelect;
      save(current);
      props.onResizingChange?.(false);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
  };

  const startSheetDrag = (e: React.PointerEvent) => {
    const startY = e.clientY;
    const startT = performance.now();
    const onMove = (ev: PointerEvent) => setDrag(Math.max(0, ev.clientY - startY));
    const onUp = (ev: PointerEvent) => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      const distance = ev.clientY - startY;
      const seconds = Math.max(0.001, (performance.now() - startT) / 1000);
      setDrag(0);
      if (sheetDragCloses(distance, distance / seconds)) onClose();
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
  };

  const shown = presence.visible;
  const motion = reduced
    ? cn('transition-opacity duration-[120ms]', shown ? 'opacity-100' : 'opacity-0')
    : cn(
        'transition-transform',
        open ? 'duration-300 ease-[cubic-bezier(0.16,1,0.3,1)]' : 'duration-[210ms] ease-[cubic-bezier(0.4,0,1,1)]',
        shown ? 'translate-x-0 translate-y-0' : asSheet ? 'translate-y-full' : 'translate-x-full',
      );

  const header = props.header ?? (
    <div className={cn('flex shrink-0 items-center gap-2 border-b border-border px-4', asSheet ? 'h-12' : 'h-14')}>
      <div className="min-w-0 flex-1">
        {props.title ? <h2 className="truncate text-sm font-medium">{props.title}</h2> : null}
        {props.subtitle ? <p className="truncate text-xs text-fg-secondary">{props.subtitle}</p> : null}
      </div>
      {props.headerActions}
      {props.hideClose ? null : (
        <button
          type="button"
          aria-label={texts('overlay.close')}
          onClick={onClose}
          className="flex h-9 w-9 items-center justify-center rounded-full hover:bg-pill"
        >
          <CloseIcon width={18} height={18} aria-hidden="true" />
        </button>
      )}
    </div>
  );

  const drawer = (
    <aside
      ref={panel}
      role={modal ? 'dialog' : 'complementary'}
      aria-modal={modal || undefined}
      aria-label={props.ariaLabel ?? (typeof props.title === 'string' ? props.title : undefined)}
      tabIndex={-1}
      inert={hidden || undefined}
      data-side-drawer={open ? 'open' : 'closed'}
      onKeyDown={(e) => {
        if (e.key === 'Escape' && closeOnEscape && !e.defaultPrevented) {
          e.stopPropagation();
          e.preventDefault();
          onClose();
          return;
        }
        if (modal && panel.current) trapTab(e, panel.current);
      }}
      className={cn(
        'flex flex-col bg-background text-fg outline-none',
        asSheet
          ? cn(
              'fixed inset-x-0 bottom-0 mx-auto w-full max-w-[32rem] rounded-t-[20px] pb-[env(safe-area-inset-bottom)]',
              SHEET_HEIGHT[props.sheetHeight ?? 'tall'],
            )
          : cn(container === 'portal' ? 'fixed' : 'absolute', 'right-0 border-l border-border shadow-popover'),
        hidden && 'invisible',
        motion,
      )}
      style={
        asSheet
          ? { zIndex: props.zIndex ?? 950, transform: drag ? `translateY(${drag}px)` : undefined }
          : { zIndex: props.zIndex ?? (container === 'portal' ? 950 : 30), width, top: offsetTop, bottom: offsetBottom }
      }
    >
      {asSheet ? (
        <div aria-hidden="true" onPointerDown={startSheetDrag} className="flex h-5 shrink-0 cursor-grab items-center justify-center">
          <span className="h-1 w-10 rounded-full bg-border" />
        </div>
      ) : null}
      {!asSheet && resizable ? (
        <div
          role="separator"
          aria-orientation="vertical"
          aria-label={texts('overlay.resize')}
          aria-valuemin={minWidth}
          aria-valuemax={max}
          aria-valuenow={Math.round(width)}
          tabIndex={0}
          onPointerDown={startResize}
          onKeyDown={(e) => {
            const next = keyedWidth(e.key, e.shiftKey, width, minWidth, max);
            if (next === null) return;
            e.preventDefault();
            setWidth(next);
            save(next);
          }}
          className="absolute inset-y-0 left-0 w-1.5 -translate-x-1/2 cursor-col-resize hover:bg-border focus-visible:bg-border"
        />
      ) : null}
      {header}
      <div className="min-h-0 flex-1 overflow-y-auto">{props.children}</div>
      {props.footer ? <div className="shrink-0 border-t border-border p-4">{props.footer}</div> : null}
    </aside>
  );

  const content = (
    <>
      {modal && !hidden ? (
        <div
          aria-hidden="true"
          onClick={onClose}
          className={cn('fixed inset-0 bg-scrim-50 transition-opacity duration-200', shown ? 'opacity-100' : 'opacity-0')}
          style={{ zIndex: (props.zIndex ?? 950) - 1 }}
        />
      ) : null}
      {drawer}
    </>
  );
  return container === 'portal' ? createPortal(content, target) : content;
}
