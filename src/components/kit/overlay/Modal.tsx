// The dialog: centred (or near the top), a sheet or full screen on phones. It sits on
// the shared overlay stack, holds a scroll lock, traps Tab and returns focus on close.
import { useEffect, useId, useRef, type CSSProperties, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { cn } from '../cn';
import { CloseIcon } from '../icons';
import { semAttributes } from '../../../lib/telemetry/sem';
import { isTopOverlay, trapTab, useFocusEntry, useIsPhone, useOverlayEntry, usePortalTarget, useScrollLock } from './overlayStack';
import { useOverlayTexts } from './overlayTexts';
import { prefersReducedMotion, usePresence } from './presence';

export type ModalSize = 'sm' | 'md' | 'lg' | 'xl' | 'wide' | 'screen';

const WIDTH: Record<ModalSize, string> = {
  sm: 'max-w-[448px]',
  md: 'max-w-[560px]',
  lg: 'max-w-[720px]',
  xl: 'max-w-[880px]',
  wide: 'max-w-[1120px]',
  screen: '',
};

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  description?: ReactNode;
  size?: ModalSize;
  variant?: 'default' | 'bare' | 'art';
  anchor?: 'center' | 'top';
  phone?: 'center' | 'sheet' | 'full';
  footer?: ReactNode;
  hideClose?: boolean;
  locked?: boolean;
  closeOnBackdrop?: boolean;
  zIndex?: number;
  labelledBy?: string;
  ariaLabel?: string;
  describedBy?: string;
  role?: 'dialog' | 'alertdialog';
  dark?: boolean;
  scrim?: 'default' | 'strong';
  onExitComplete?: () => void;
  sem?: string;
  className?: string;
  panelClassName?: string;
  children?: ReactNode;
}

/** Exit time of the panel; the layer is hidden after it even if an animation stalls. */
const EXIT_MS = 160;
const SHEET_EXIT_MS = 210;

export function Modal(props: ModalProps) {
  const {
    open,
    onClose,
    size = 'sm',
    variant = 'default',
    anchor = 'center',
    phone = 'center',
    locked = false,
    closeOnBackdrop = true,
    zIndex = 1200,
    role = 'dialog',
    scrim = 'default',
  } = props;
  const isPhone = useIsPhone();
  const sheet = isPhone && phone === 'sheet';
  const full = isPhone && phone === 'full';
  const presence = usePresence(open, sheet ? SHEET_EXIT_MS : EXIT_MS, props.onExitComplete);
  const target = usePortalTarget();
  const panel = useRef<HTMLDivElement>(null);
  const layer = useRef<HTMLDivElement>(null);
  const id = useOverlayEntry('modal', open);
  const titleId = useId();
  const descId = useId();
  const texts = useOverlayTexts();
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const lockedRef = useRef(locked);
  lockedRef.current = locked;
  const pressedOutside = useRef(false);
  useScrollLock(open);
  useFocusEntry(open, panel);

  // A window-level Escape reaching the page closes the top modal when focus is elsewhere.
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented || lockedRef.current) return;
      if (!isTopOverlay(id)) return;
      if (layer.current?.contains(document.activeElement)) return;
      e.preventDefault();
      closeRef.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, id]);

  if (!presence.mounted) return null;
  const closing = !open;
  const reduced = prefersReducedMotion();
  const outside = (t: EventTarget | null) => !(t instanceof Node && panel.current?.contains(t));
  const stop = (e: { stopPropagation: () => void }) => e.stopPropagation();
  const bare = variant === 'bare';
  const labelledBy = props.labelledBy ?? (props.title && !bare ? titleId : undefined);
  const scrimClass = scrim === 'strong' ? 'bg-black/90' : size === 'screen' ? 'bg-scrim-40' : 'bg-scrim-60 [:root.light_&]:bg-scrim-40';
  const panelMotion = reduced
    ? presence.visible
      ? 'opacity-100'
      : 'opacity-0'
    : sheet
      ? presence.visible
        ? 'translate-y-0'
        : 'translate-y-full'
      : presence.visible
        ? 'opacity-100 scale-100 translate-y-0'
        : 'opacity-0 scale-[0.98] translate-y-2';

  const layerStyle: CSSProperties = { zIndex, pointerEvents: closing ? 'none' : undefined };
  return createPortal(
    <div
      ref={layer}
      className={cn('fixed inset-0', props.dark && 'theme-dark', props.className)}
      style={layerStyle}
      data-overlay-id={id}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.stopPropagation();
          if (!e.defaultPrevented && !locked) {
            e.preventDefault();
            onClose();
          }
          return;
        }
        if (panel.current) trapTab(e, panel.current);
      }}
      onPointerDown={(e) => {
        stop(e);
        pressedOutside.current = outside(e.target);
      }}
      onClick={(e) => {
        stop(e);
        const both = pressedOutside.current && outside(e.target);
        pressedOutside.current = false;
        if (both && closeOnBackdrop && !locked) onClose();
      }}
      onMouseDown={stop}
      onMouseUp={stop}
      onPointerUp={stop}
      onTouchStart={stop}
      onTouchEnd={stop}
    >
      <div
        aria-hidden="true"
        className={cn('absolute inset-0 transition-opacity duration-200', scrimClass, presence.visible ? 'opacity-100' : 'opacity-0')}
      />
      <div
        className={cn(
          'absolute inset-0 flex overflow-y-auto',
          sheet ? 'items-end' : full || size === 'screen' ? 'items-stretch' : 'justify-center p-4',
          !sheet && !full && size !== 'screen' && (anchor === 'top' ? 'items-start md:pt-[min(12vh,120px)]' : 'items-center'),
        )}
      >
        <div
          ref={panel}
          role={role}
          aria-modal="true"
          aria-labelledby={labelledBy}
          aria-label={labelledBy ? undefined : props.ariaLabel}
          aria-describedby={props.describedBy ?? (props.description ? descId : undefined)}
          tabIndex={-1}
          data-modal-panel=""
          {...semAttributes(props.sem)}
          className={cn(
            'relative w-full outline-none transition-[opacity,transform]',
            closing ? 'duration-[160ms] ease-[cubic-bezier(0.4,0,1,1)]' : 'duration-[260ms] ease-[cubic-bezier(0.16,1,0.3,1)]',
            size === 'screen' ? 'min-h-full bg-page' : full ? 'min-h-full bg-background' : WIDTH[size],
            sheet && 'max-h-[92dvh] overflow-y-auto rounded-t-[20px] pb-[max(1.5rem,env(safe-area-inset-bottom))]',
            !sheet && !full && size !== 'screen' && 'rounded-2xl',
            variant === 'art' ? 'bg-black text-white' : size !== 'screen' && 'bg-background border border-border shadow-popover',
            variant === 'default' && 'p-6 md:p-8',
            panelMotion,
            props.panelClassName,
          )}
        >
          {sheet ? <div aria-hidden="true" className="mx-auto mb-3 mt-2 h-1 w-10 rounded-full bg-border" /> : null}
          {props.title && !bare ? (
            <h2 id={titleId} className="pr-10 text-lg font-semibold">
              {props.title}
            </h2>
          ) : null}
          {props.description ? (
            <p id={descId} className="mt-1 text-sm text-fg-secondary">
              {props.description}
            </p>
          ) : null}
          <div className={cn((props.title || props.description) && !bare && 'mt-6')}>{props.children}</div>
          {props.footer ? <div className="mt-8 flex justify-end gap-2">{props.footer}</div> : null}
          {props.hideClose ? null : (
            <button
              type="button"
              aria-label={texts('overlay.close')}
              disabled={locked}
              onClick={onClose}
              className="absolute right-4 top-4 flex h-9 w-9 items-center justify-center rounded-full text-fg hover:bg-pill disabled:opacity-40 md:right-5 md:top-5"
            >
              <CloseIcon width={18} height={18} aria-hidden="true" />
            </button>
          )}
        </div>
      </div>
    </div>,
    target,
  );
}
