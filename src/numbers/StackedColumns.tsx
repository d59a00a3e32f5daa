// Columns of stacked series per day, with a rounded ceiling, a few x labels, markers and a
// callout. One column can be picked by hovering, clicking or the arrow keys; the pick shades
// its band and shows a tooltip beside it. A hidden table carries the same figures.
import { useState, type KeyboardEvent, type ReactNode } from 'react';
import { barWidth, columnTotals, labelIndexes, niceCeiling, num } from './rules';

export interface Series {
  key: string;
  label: string;
  values: readonly unknown[];
  className: string;
}

export interface StackedColumnsProps {
  series: readonly Series[];
  labels: readonly string[];
  height?: number;
  width?: number;
  title: string;
  callout?: { index: number; text: string } | null;
  markers?: readonly { index: number; label: string }[];
  tooltip: (index: number) => ReactNode;
  /** Columns of other series fade while one is chosen. */
  fadeOthers?: boolean;
}

const AXIS_W = 30;
const TOP = 14;
const BOTTOM = 22;
const GAP = 2;

export function StackedColumns({ series, labels, height = 184, width = 640, title, callout, markers = [], tooltip }: StackedColumnsProps) {
  const [picked, setPicked] = useState<number | null>(null);
  const totals = columnTotals(series.map((s) => s.values));
  const n = Math.max(labels.length, totals.length);
  const ceiling = niceCeiling(Math.max(0, ...totals));
  const innerW = width - AXIS_W;
  const innerH = height - TOP - BOTTOM;
  const band = n > 0 ? innerW / n : innerW;
  const bar = barWidth(band);
  const y = (v: number) => TOP + innerH - (v / ceiling) * innerH;
  const half = ceiling / 2;

  const onKey = (e: KeyboardEvent) => {
    if (n === 0) return;
    const moves: Record<string, () => number | null> = {
      ArrowRight: () => Math.min(n - 1, (picked ?? -1) + 1),
      ArrowLeft: () => Math.max(0, (picked ?? n) - 1),
      Home: () => 0,
      End: () => n - 1,
      Escape: () => null,
    };
    if (!(e.key in moves)) return;
    e.preventDefault();
    setPicked(moves[e.key]());
  };

  const columns = [];
  for (let i = 0; i < n; i++) {
    const x = AXIS_W + i * band + (band - bar) / 2;
    let base = 0;
    const segs = [];
    const visible = series.filter((s) => Math.max(0, num(s.values[i])) > 0);
    for (const [k, s] of visible.entries()) {
      const v = Math.max(0, num(s.values[i]));
      const top = y(base + v);
      const h = Math.max(0, y(base) - top - (k > 0 ? GAP : 0));
      base += v;
      const last = k === visible.length - 1;
      segs.push(
        <rect
          key={s.key}
          x={x}
          y={top}
          width={bar}
          height={h}
          rx={last ? Math.min(4, bar / 2) : 0}
          className={s.className}
          fill="currentColor"
        />,
      );
    }
    if (segs.length === 0)
      segs.push(
        <rect key="empty" x={x} y={TOP + innerH - 1.5} width={bar} height={1.5} fill="currentColor" className="text-neutral-300" />,
      );
    columns.push(
      <g
        key={i}
        opacity={picked === null || picked === i ? 1 : 0.55}
        data-column={i}
        onMouseEnter={() => setPicked(i)}
        onClick={() => setPicked((p) => (p === i ? null : i))}
      >
        <rect x={AXIS_W + i * band} y={TOP} width={band} height={innerH} fill={picked === i ? 'rgba(0,0,0,0.05)' : 'transparent'} />
        {segs}
      </g>,
    );
  }

  const tipLeft = picked !== null && (picked + 0.5) / Math.max(1, n) > 0.6;
  return (
    <div className="relative" data-testid="stacked-columns">
      <svg
        viewBox={`0 0 ${width} ${height}`}
        className="block h-auto w-full outline-none focus-visible:ring-2"
        role="img"
        aria-label={title}
        tabIndex={0}
        onKeyDown={onKey}
        onMouseLeave={() => setPicked(null)}
      >
        {[half, ceiling]
          .filter((g) => Number.isInteger(g) && g > 0)
          .map((g) => (
            <g key={g}>
              <line x1={AXIS_W} x2={width} y1={y(g)} y2={y(g)} stroke="currentColor" className="text-neutral-200" />
              <text x={AXIS_W - 4} y={y(g) + 4} textAnchor="end" fontSize={10} fill="currentColor" className="text-neutral-500">
                {g}
              </text>
            </g>
          ))}
        {columns}
        {markers.map((m) => (
          <g key={`m${m.index}`} className="text-neutral-400">
            <line
              x1={AXIS_W + (m.index + 0.5) * band}
              x2={AXIS_W + (m.index + 0.5) * band}
              y1={TOP}
              y2={TOP + innerH}
              stroke="currentColor"
              strokeDasharray="3 3"
            />
            <text x={AXIS_W + (m.index + 0.5) * band + 3} y={TOP + 8} fontSize={9} fill="currentColor">
              {m.label}
            </text>
          </g>
        ))}
        {callout && callout.index < n ? (
          <text
            x={AXIS_W + (callout.index + 0.5) * band}
            y={Math.max(10, y(totals[callout.index] ?? 0) - 4)}
            textAnchor="middle"
            fontSize={10}
            fill="currentColor"
            data-callout
          >
            {callout.text}
          </text>
        ) : null}
        {labelIndexes(n).map((i) => (
          <text
            key={`l${i}`}
            x={AXIS_W + (i + 0.5) * band}
            y={height - 6}
            textAnchor="middle"
            fontSize={10}
            fill="currentColor"
            className="text-neutral-500"
          >
            {labels[i]}
          </text>
        ))}
      </svg>
      {picked !== null ? (
        <div
          role="status"
          data-testid="column-tooltip"
          className="pointer-events-none absolute top-2 z-10 rounded-md border border-neutral-200 bg-white px-3 py-2 text-xs shadow"
          style={
            tipLeft
              ? { right: `${100 - (((picked / n) * innerW + AXIS_W) / width) * 100}%` }
              : { left: `${((((picked + 1) / n) * innerW + AXIS_W) / width) * 100}%` }
          }
        >
          {tooltip(picked)}
        </div>
      ) : null}
      <table className="sr-only">
        <caption>{title}</caption>
        <thead>
          <tr>
            <th />
            {series.map((s) => (
              <th key={s.key}>{s.label}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {labels.map((l, i) => (
            <tr key={i}>
              <th>{l}</th>
              {series.map((s) => (
                <td key={s.key}>{num(s.values[i])}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
