// The kit's two small charts: a sparkline and a row of mini bars, drawn in the current
// text colour so they take the tone of whatever holds them.
import { useId } from 'react';
import { BAR_GAP, BAR_W, SPARK_H, SPARK_W, barBoxes, highlightedBar, sparkPath, sparkPoints } from './chartMath';

const a11y = (label?: string) => (label ? { role: 'img', 'aria-label': label } : { 'aria-hidden': true as const });

export interface SparklineProps {
  values: readonly number[];
  label?: string;
  max?: number;
  area?: boolean;
  dot?: boolean;
  className?: string;
}

export function Sparkline({ values, label, max, area = true, dot = true, className }: SparklineProps) {
  const gradient = useId();
  const points = sparkPoints(values, max);
  const line = sparkPath(points);
  const last = points[points.length - 1];
  return (
    <svg
      viewBox={`0 0 ${SPARK_W} ${SPARK_H}`}
      preserveAspectRatio="none"
      className={className ?? 'block h-10 w-full'}
      data-sparkline
      {...a11y(label)}
    >
      {area && values.length >= 2 && (
        <>
          <defs>
            <linearGradient id={gradient} x1="0" y1="0" x2="0" y2="1">
              <stop offset="0%" stopColor="currentColor" stopOpacity={0.22} />
              <stop offset="100%" stopColor="currentColor" stopOpacity={0} />
            </linearGradient>
          </defs>
          <path d={`${line}L${SPARK_W} ${SPARK_H}L0 ${SPARK_H}Z`} fill={`url(#${gradient})`} />
        </>
      )}
      {line && (
        <path
          d={line}
          fill="none"
          stroke="currentColor"
          strokeWidth={1.75}
          strokeLinecap="round"
          strokeLinejoin="round"
          vectorEffect="non-scaling-stroke"
        />
      )}
      {dot && last && values.length > 0 && (
        <circle
          cx={last.x}
          cy={last.y}
          r={3.5}
          fill="currentColor"
          stroke="var(--surface, #fff)"
          strokeWidth={1.5}
          vectorEffect="non-scaling-stroke"
        />
      )}
    </svg>
  );
}

export interface MiniBarsProps {
  values: readonly number[];
  label?: string;
  highlight?: 'last' | 'max' | 'none' | number;
  max?: number;
  titles?: readonly string[];
  className?: string;
}

export function MiniBars({ values, label, highlight = 'last', max, titles, className }: MiniBarsProps) {
  const bars = barBoxes(values, max);
  const lit = highlightedBar(values, highlight);
  const width = Math.max(1, values.length * (BAR_W + BAR_GAP) - BAR_GAP);
  return (
    <svg
      viewBox={`0 0 ${width} ${SPARK_H}`}
      preserveAspectRatio="none"
      className={className ?? 'block h-10 w-full'}
      data-mini-bars
      {...a11y(label)}
    >
      {bars.map((bar, i) => (
        <rect
          key={i}
          x={bar.x}
          y={bar.y}
          width={BAR_W}
          height={bar.height}
          rx={Math.min(2, BAR_W / 2)}
          fill="currentColor"
          opacity={bar.empty ? 0.12 : i === lit ? 1 : 0.22}
          data-lit={i === lit || undefined}
        >
          {titles?.[i] ? <title>{titles[i]}</title> : null}
        </rect>
      ))}
    </svg>
  );
}
