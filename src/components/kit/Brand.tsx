import { useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { cn } from './cn';
import { ArrowRightIcon, ArrowUpRightIcon, type IconType } from './icons';

/** The pixel-art pickaxe mark, one path in the current colour. */
export function PickaxeLogo({ title, className, size = 24 }: { title?: string; className?: string; size?: number }) {
  return (
    <svg
      viewBox="0 0 16 16"
      width={size}
      height={size}
      className={className}
      fill="currentColor"
      shapeRendering="crispEdges"
      role={title ? 'img' : undefined}
      aria-label={title}
      aria-hidden={title ? undefined : true}
    >
      {title && <title>{title}</title>}
      <path d="M4 2h6v1h2v1h1v1h1v2h-1V6h-1V5h-1v1h-1v1H9v1H8v1H7v1H6v1H5v1H4v1H3v1H2v-1H1v-1h1v-1h1v-1h1V9h1V8h1V7h1V6h1V5h1V4H8V3H4z" />
    </svg>
  );
}

export function KorvelWordmark({ title = 'Korvel', className }: { title?: string; className?: string }) {
  return (
    <span
      role="img"
      aria-label={title}
      className={cn('font-expanded text-[18px] md:text-[24px] font-[650] leading-none tracking-[0.02em]', className)}
    >
      <span aria-hidden="true">KORVEL</span>
    </span>
  );
}

/** Two stacked icons; on hover of the enclosing link (class "group") the second flies in. */
export function FlyArrow({ icon, to = 'right', className }: { icon?: IconType; to?: 'right' | 'up-right'; className?: string }) {
  const Icon = icon ?? (to === 'right' ? ArrowRightIcon : ArrowUpRightIcon);
  const out = to === 'right' ? 'group-hover:translate-x-full' : 'group-hover:translate-x-full group-hover:-translate-y-full';
  const inFrom = to === 'right' ? '-translate-x-full' : '-translate-x-full translate-y-full';
  return (
    <span aria-hidden="true" className={cn('relative inline-flex h-[1em] w-[1em] overflow-hidden', className)}>
      <Icon className={cn('absolute inset-0 transition-transform duration-slow ease-enter', out)} />
      <Icon
        className={cn(
          'absolute inset-0 transition-transform duration-slow ease-enter group-hover:translate-x-0 group-hover:translate-y-0',
          inFrom,
        )}
      />
    </span>
  );
}

/** The glass mark of an active navigation item. */
export function NavItemMark({
  active,
  mark = 'box',
  hover,
  className,
  children,
}: {
  active?: boolean;
  mark?: 'box' | 'tile';
  hover?: 'self' | 'group';
  className?: string;
  children?: ReactNode;
}) {
  const glass = 'bg-gradient-to-b from-nav-glass-top to-nav-glass-bottom shadow-nav-glass';
  return (
    <span
      data-active={active ? '' : undefined}
      className={cn(
        'relative inline-flex items-center',
        mark === 'box' && 'rounded-12',
        mark === 'box' && active && glass,
        !active && hover === 'self' && 'hover:bg-[color-mix(in_srgb,var(--color-pill)_60%,transparent)] rounded-12',
        !active && hover === 'group' && 'group-hover:bg-[color-mix(in_srgb,var(--color-pill)_60%,transparent)] rounded-12',
        className,
      )}
    >
      {mark === 'tile' && active && (
        <span
          aria-hidden="true"
          className={cn('absolute inset-y-[5px] left-1/2 -z-0 w-[min(76px,calc(100%-12px))] -translate-x-1/2 rounded-[16px]', glass)}
        />
      )}
      <span className="relative">{children}</span>
    </span>
  );
}

/** A fixed-size drawing scaled to the available width at its aspect ratio. */
export function Canvas({
  width,
  height,
  className,
  children,
  style,
}: {
  width: number;
  height: number;
  className?: string;
  children?: ReactNode;
  style?: CSSProperties;
}) {
  const box = useRef<HTMLDivElement | null>(null);
  const [scale, setScale] = useState(1);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setScale(el.clientWidth > 0 ? el.clientWidth / width : 1);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [width]);
  return (
    <div ref={box} className={cn('relative w-full overflow-hidden', className)} style={{ aspectRatio: `${width} / ${height}`, ...style }}>
      <div className="absolute left-0 top-0 origin-top-left" style={{ width, height, transform: `scale(${scale})` }}>
        {children}
      </div>
    </div>
  );
}
