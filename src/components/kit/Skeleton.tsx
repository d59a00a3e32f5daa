import type { CSSProperties } from 'react';
import { cn } from './cn';

const RADIUS = { md: 'rounded-md', card: 'rounded-card', full: 'rounded-full' } as const;
const hidden = { 'aria-hidden': true, 'aria-busy': true } as const;
const SHIMMER = 'kit-shimmer relative overflow-hidden bg-pill';

export function SkeletonBlock({
  width,
  height,
  radius = 'md',
  className,
}: {
  width?: CSSProperties['width'];
  height?: CSSProperties['height'];
  radius?: keyof typeof RADIUS;
  className?: string;
}) {
  return <div {...hidden} data-skeleton="" className={cn(SHIMMER, RADIUS[radius], className)} style={{ width, height }} />;
}

export function SkeletonCircle({ size = 32, className }: { size?: number; className?: string }) {
  return <div {...hidden} data-skeleton="" className={cn(SHIMMER, 'rounded-full', className)} style={{ width: size, height: size }} />;
}

const LINE = { xs: 'h-3', sm: 'h-3.5', base: 'h-4', lg: 'h-5' } as const;

export function SkeletonText({
  lines = 2,
  widths = ['70%', '45%'],
  size = 'sm',
  className,
}: {
  lines?: number;
  widths?: string[];
  size?: keyof typeof LINE;
  className?: string;
}) {
  return (
    <div {...hidden} data-skeleton="" className={cn('flex flex-col gap-2', className)}>
      {Array.from({ length: lines }, (_, i) => (
        <div
          key={i}
          className={cn(SHIMMER, 'rounded-full', LINE[size])}
          style={{ width: widths[i] ?? widths[widths.length - 1] ?? '100%' }}
        />
      ))}
    </div>
  );
}
