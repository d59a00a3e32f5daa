// A horizontal scroller without a visible scrollbar: arrows on hover for fine pointers,
// a fade on each edge that can still scroll, paging by almost a visible width.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { IconButton } from '../Button';
import { cn } from '../cn';
import { ChevronLeftIcon, ChevronRightIcon } from '../icons';
import { useMediaQuery } from '../overlay/overlayStack';

const EDGE = 1;
const PAGE_LESS = 48;
const MIN_PAGE = 120;
const FADE = 48;

export interface ScrollRailProps {
  children: ReactNode;
  label?: string;
  role?: string;
  /** Re-check the edges when this changes (new items arriving). */
  watch?: unknown;
  fade?: boolean;
  previousLabel?: string;
  nextLabel?: string;
  inset?: 'edge' | 'gutter';
  arrowTop?: string;
  className?: string;
  listClassName?: string;
}

/** How far one page scrolls: the visible width less 48 px, at least 120 px. */
export const railPage = (visibleWidth: number) => Math.max(MIN_PAGE, visibleWidth - PAGE_LESS);

export function railEdges(el: Pick<HTMLElement, 'scrollLeft' | 'scrollWidth' | 'clientWidth'>): { back: boolean; forward: boolean } {
  return { back: el.scrollLeft > EDGE, forward: el.scrollWidth - el.clientWidth - el.scrollLeft > EDGE };
}

function fadeMask(back: boolean, forward: boolean): string | undefined {
  if (!back && !forward) return undefined;
  const start = back ? `transparent 0, #000 ${FADE}px` : '#000 0';
  const end = forward ? `#000 calc(100% - ${FADE}px), transparent 100%` : '#000 100%';
  return `linear-gradient(to right, ${start}, ${end})`;
}

export function ScrollRail({
  children,
  label,
  role = 'list',
  watch,
  fade = true,
  previousLabel,
  nextLabel,
  inset = 'edge',
  arrowTop = '50%',
  className,
  listClassName,
}: ScrollRailProps) {
  const { t } = useTranslation('kit', { useSuspense: false });
  const scroller = useRef<HTMLDivElement>(null);
  const [edges, setEdges] = useState({ back: false, forward: false });
  const reduced = useMediaQuery('(prefers-reduced-motion: reduce)');
  const arrows = useMediaQuery('(pointer: fine) and (min-width: 768px)');

  const check = useCallback(() => {
    const el = scroller.current;
    if (!el) return;
    const next = railEdges(el);
    setEdges((prev) => (prev.back === next.back && prev.forward === next.forward ? prev : next));
  }, []);

  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    let frame = 0;
    const onScroll = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        check();
      });
    };
    el.addEventListener('scroll', onScroll, { passive: true });
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(check);
    resize?.observe(el);
    for (const child of Array.from(el.children)) resize?.observe(child);
    check();
    return () => {
      el.removeEventListener('scroll', onScroll);
      resize?.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }, [check, watch]);

  const page = (direction: 1 | -1) => {
    const el = scroller.current;
    if (!el) return;
    el.scrollBy({ left: direction * railPage(el.clientWidth), behavior: reduced ? 'auto' : 'smooth' });
  };

  const mask = fade ? fadeMask(edges.back, edges.forward) : undefined;
  const side = inset === 'gutter' ? '8px' : '-18px';
  const arrow = (direction: 1 | -1, can: boolean) => (
    <div
      className={cn(
        'absolute z-10 -translate-y-1/2 opacity-0 transition-opacity group-hover/rail:opacity-100 focus-within:opacity-100',
        !can && 'pointer-events-none !opacity-0',
      )}
      style={{ top: arrowTop, [direction < 0 ? 'left' : 'right']: side }}
      hidden={!can}
      data-rail-arrow={direction < 0 ? 'back' : 'forward'}
    >
      <IconButton
        variant="raised"
        size="nav"
        icon={direction < 0 ? ChevronLeftIcon : ChevronRightIcon}
        label={direction < 0 ? (previousLabel ?? t('row.previous', 'Previous')) : (nextLabel ?? t('row.next', 'Next'))}
        tabIndex={can ? 0 : -1}
        onClick={() => page(direction)}
      />
    </div>
  );

  return (
    <div
      className={cn('group/rail relative', className)}
      data-scroll-rail
      data-can-back={edges.back || undefined}
      data-can-forward={edges.forward || undefined}
    >
      {arrows && arrow(-1, edges.back)}
      <div
        ref={scroller}
        role={role}
        aria-label={label}
        className={cn('flex overflow-x-auto [scrollbar-width:none] [&::-webkit-scrollbar]:hidden', listClassName)}
        style={mask ? { maskImage: mask, WebkitMaskImage: mask } : undefined}
      >
        {children}
      </div>
      {arrows && arrow(1, edges.forward)}
    </div>
  );
}

export interface CardRowProps {
  children: ReactNode;
  label?: string;
  itemClassName?: string;
  gap?: string;
  arrowTop?: string;
  fade?: boolean;
  bleed?: boolean;
}

/** A rail of snapping cards; on phones it reaches the screen edges. */
export function CardRow({ children, label, gap = 'gap-3', arrowTop, fade, bleed = true }: CardRowProps) {
  return (
    <ScrollRail
      label={label}
      arrowTop={arrowTop}
      fade={fade}
      className={bleed ? '-mx-4 md:mx-0' : undefined}
      listClassName={cn('snap-x snap-mandatory px-4 md:px-0', gap)}
    >
      {children}
    </ScrollRail>
  );
}
