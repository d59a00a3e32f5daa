import { cloneElement, useEffect, useId, useRef, useState, type ReactElement, type ReactNode } from 'react';
import { cn } from './cn';

const POSITION = {
  top: { box: 'bottom-full left-1/2 -translate-x-1/2 mb-2', from: 'translate-y-1' },
  bottom: { box: 'top-full left-1/2 -translate-x-1/2 mt-2', from: '-translate-y-1' },
  left: { box: 'right-full top-1/2 -translate-y-1/2 mr-2', from: 'translate-x-1' },
  right: { box: 'left-full top-1/2 -translate-y-1/2 ml-2', from: '-translate-x-1' },
} as const;

export interface TooltipProps {
  content: ReactNode;
  position?: keyof typeof POSITION;
  delay?: number;
  centerText?: boolean;
  children: ReactElement<{ 'aria-describedby'?: string }>;
}

/** Shows after the delay on hover or focus, hides at once on leave. */
export function Tooltip({ content, position = 'top', delay = 400, centerText, children }: TooltipProps) {
  const [open, setOpen] = useState(false);
  const [shown, setShown] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const id = useId();
  useEffect(() => () => clearTimeout(timer.current), []);
  useEffect(() => {
    if (!open) {
      setShown(false);
      return;
    }
    const frame = requestAnimationFrame(() => setShown(true));
    return () => cancelAnimationFrame(frame);
  }, [open]);
  if (content === undefined || content === null || content === '') return children;
  const show = () => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setOpen(true), delay);
  };
  const hide = () => {
    clearTimeout(timer.current);
    setOpen(false);
  };
  const look = POSITION[position];
  return (
    <span className="relative inline-flex" onPointerEnter={show} onPointerLeave={hide} onFocus={show} onBlur={hide}>
      {cloneElement(children, { 'aria-describedby': open ? id : children.props['aria-describedby'] })}
      {open && (
        <span
          role="tooltip"
          id={id}
          className={cn(
            'pointer-events-none absolute z-50 w-max max-w-[240px] rounded-8 bg-elevated px-2.5 py-1.5 text-xs text-fg shadow-popover',
            'transition-[opacity,transform] duration-fast ease-enter',
            look.box,
            centerText && 'text-center',
            shown ? 'opacity-100' : cn('opacity-0', look.from),
          )}
        >
          {content}
        </span>
      )}
    </span>
  );
}
