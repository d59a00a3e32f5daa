// A bottom sheet on phones and a centred panel elsewhere (or pinned right, or full).
import { useId, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { cn } from '../cn';
import { CloseIcon } from '../icons';
import { semAttributes } from '../../../lib/telemetry/sem';
import { trapTab, useFocusEntry, useIsPhone, useOverlayEntry, usePortalTarget, useScrollLock } from './overlayStack';
import { prefersReducedMotion, usePresence } from './presence';

export type SheetSide = 'auto' | 'bottom' | 'center' | 'right';
export type SheetSize = 'sm' | 'form' | 'md' | 'lg' | 'full';

const WIDTH: Record<SheetSize, string> = {
  sm: 'md:max-w-[400px]',
  form: 'md:max-w-[500px]',
  md: 'md:max-w-[560px]',
  lg: 'md:max-w-[1040px]',
  full: '',
};

export interface SheetProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title?: ReactNode;
  hideTitle?: boolean;
  description?: ReactNode;
  closeLabel?: string;
  side?: SheetSide;
  size?: SheetSize;
  tone?: 'default' | 'player';
  padded?: boolean;
  role?: 'dialog' | 'alertdialog';
  zIndex?: number;
  sem?: string;
  className?: string;
  children?: ReactNode;
}

export function Sheet(props: SheetProps) {
  const { open, onOpenChange, side = 'auto', size = 'md', tone = 'default', padded = true, zIndex = 1000 } = props;
  const isPhone = useIsPhone();
  const reduced = prefersReducedMotion();
  const placement = side === 'auto' ? (isPhone ? 'bottom' : 'center') : side;
  const full = size === 'full';
  const presence = usePresence(open, reduced ? 0 : placement === 'center' || full ? 200 : 300);
  const target = usePortalTarget();
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  useOverlayEntry('overlay', open);
  useScrollLock(open);
  useFocusEntry(open, panel);
  if (!presence.mounted) return null;
  const shown = presence.visible;
  const motion = reduced
    ? ''
    : cn(
        'transition-[opacity,transform] ease-[cubic-bezier(0.16,1,0.3,1)]',
        placement === 'center' || full ? 'duration-200' : 'duration-300',
        placement === 'bottom' && (shown ? 'translate-y-0' : 'translate-y-full'),
        placement === 'right' && (shown ? 'translate-x-0' : 'translate-x-full'),
        placement === 'center' && (shown ? 'opacity-100 scale-100 translate-y-0' : 'opacity-0 scale-[0.97] translate-y-3'),
      );
  return createPortal(
    <div
      className={cn(
        'fixed inset-0 flex',
        tone === 'player' && 'theme-dark',
        placement === 'bottom' ? 'items-end' : placement === 'right' ? 'justify-end' : 'items-center justify-center md:p-4',
      )}
      style={{ zIndex, pointerEvents: open ? undefined : 'none' }}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.stopPropagation();
          e.preventDefault();
          onOpenChange(false);
          return;
        }
        if (panel.current) trapTab(e, panel.current);
      }}
    >
      <div
        aria-hidden="true"
        onClick={() => onOpenChange(false)}
        className={cn(
          'absolute inset-0 transition-opacity duration-200',
          tone === 'player' ? 'bg-black/50' : 'bg-scrim-60',
          shown ? 'opacity-100' : 'opacity-0',
        )}
      />
      <div
        ref={panel}
        role={props.role ?? 'dialog'}
        aria-modal="true"
        aria-labelledby={props.title ? titleId : undefined}
        tabIndex={-1}
        {...semAttributes(props.sem)}
        className={cn(
          'relative flex w-full flex-col overflow-hidden outline-none',
          tone === 'player' ? 'bg-black/85 text-white backdrop-blur' : 'bg-background text-fg',
          full && 'h-full',
          !full && placement === 'bottom' && 'max-h-[92vh] rounded-t-[20px] pb-[env(safe-area-inset-bottom)]',
          !full && placement === 'center' && cn('max-h-[min(84vh,760px)] rounded-2xl border border-border', WIDTH[size]),
          !full && placement === 'right' && cn('h-full border-l border-border', WIDTH[size]),
          motion,
          props.className,
        )}
      >
        {placement === 'bottom' ? <div aria-hidden="true" className="mx-auto mt-2 h-1 w-10 shrink-0 rounded-full bg-border" /> : null}
        {props.title || props.closeLabel ? (
          <div className={cn('flex items-start gap-3', padded && 'px-5 pt-4', props.hideTitle && !props.closeLabel && 'sr-only')}>
            <div className="min-w-0 flex-1">
              {props.title ? (
                <h2 id={titleId} className={cn('text-base font-semibold', props.hideTitle && 'sr-only')}>
                  {props.title}
                </h2>
              ) : null}
              {props.description ? <p className="mt-1 text-sm text-fg-secondary">{props.description}</p> : null}
            </div>
            {props.closeLabel ? (
              <button
                type="button"
                aria-label={props.closeLabel}
                onClick={() => onOpenChange(false)}
                className="flex h-9 w-9 items-center justify-center rounded-full hover:bg-pill"
              >
                <CloseIcon width={18} height={18} aria-hidden="true" />
              </button>
            ) : null}
          </div>
        ) : null}
        <div className={cn('min-h-0 flex-1 overflow-y-auto', padded && 'p-5')}>{props.children}</div>
      </div>
    </div>,
    target,
  );
}
