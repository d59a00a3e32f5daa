import { useRef, type HTMLAttributes, type KeyboardEvent, type MouseEvent, type PointerEvent, type ReactNode } from 'react';
import { cn } from './cn';
import { semAttributes, type SemProps } from '../../lib/telemetry/sem';

const RADIUS = {
  none: 'rounded-none',
  sm: 'rounded-sm',
  md: 'rounded-md',
  lg: 'rounded-lg',
  card: 'rounded-card',
  full: 'rounded-full',
  7: 'rounded-7',
  8: 'rounded-8',
  12: 'rounded-12',
  14: 'rounded-14',
  18: 'rounded-18',
} as const;

/** How far the pointer may travel before a press counts as a drag, by pointer kind. */
export const DRAG_SLOP = { mouse: 4, touch: 12, pen: 12 } as const;

export interface PressableProps extends Omit<HTMLAttributes<HTMLElement>, 'onClick'>, SemProps {
  radius?: keyof typeof RADIUS;
  /** Its text may be selected: drags and selections do not press it. */
  selectable?: boolean;
  disabled?: boolean;
  onPress?: (event: MouseEvent<HTMLElement> | KeyboardEvent<HTMLElement>) => void;
  children?: ReactNode;
}

function selectionInside(element: HTMLElement | null): boolean {
  const selection = typeof window === 'undefined' ? null : window.getSelection();
  if (!element || !selection || selection.isCollapsed || selection.toString() === '') return false;
  return element.contains(selection.anchorNode) || element.contains(selection.focusNode);
}

export function Pressable({
  radius = 'none',
  selectable,
  disabled,
  onPress,
  className,
  sem,
  semContent,
  children,
  ...rest
}: PressableProps) {
  const ref = useRef<HTMLElement | null>(null);
  const start = useRef<{ x: number; y: number; slop: number } | null>(null);
  const classes = cn(
    'relative cursor-pointer text-start focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-fg',
    RADIUS[radius],
    selectable && 'select-text',
    disabled && 'cursor-default opacity-50',
    className,
  );
  const sems = semAttributes(sem, semContent);

  if (!selectable) {
    return (
      <button
        type="button"
        ref={ref as React.Ref<HTMLButtonElement>}
        className={classes}
        disabled={disabled}
        onClick={(e) => onPress?.(e)}
        {...sems}
        {...(rest as HTMLAttributes<HTMLButtonElement>)}
      >
        {children}
      </button>
    );
  }

  const onPointerDown = (e: PointerEvent<HTMLElement>) => {
    const kind = (e.pointerType || 'mouse') as keyof typeof DRAG_SLOP;
    start.current = { x: e.clientX, y: e.clientY, slop: DRAG_SLOP[kind] ?? DRAG_SLOP.mouse };
    rest.onPointerDown?.(e);
  };
  const onClick = (e: MouseEvent<HTMLElement>) => {
    const from = start.current;
    start.current = null;
    if (disabled) return;
    if (from && Math.hypot(e.clientX - from.x, e.clientY - from.y) > from.slop) return;
    if (selectionInside(ref.current)) return;
    onPress?.(e);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLElement>) => {
    rest.onKeyDown?.(e);
    if (disabled || e.target !== e.currentTarget) return;
    if (e.key === 'Enter') {
      e.preventDefault();
      onPress?.(e);
    } else if (e.key === ' ') {
      e.preventDefault(); // no page scroll; Space presses on release
    }
  };
  const onKeyUp = (e: KeyboardEvent<HTMLElement>) => {
    rest.onKeyUp?.(e);
    if (!disabled && e.key === ' ' && e.target === e.currentTarget) onPress?.(e);
  };
  return (
    <div
      ref={ref as React.Ref<HTMLDivElement>}
      role="button"
      tabIndex={disabled ? -1 : 0}
      aria-disabled={disabled || undefined}
      className={classes}
      {...sems}
      {...(rest as HTMLAttributes<HTMLDivElement>)}
      onPointerDown={onPointerDown}
      onClick={onClick}
      onKeyDown={onKeyDown}
      onKeyUp={onKeyUp}
    >
      {children}
    </div>
  );
}
