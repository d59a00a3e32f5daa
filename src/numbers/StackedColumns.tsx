// Columns of stacked series per day, with a rounded ceiling, a few x labels, markers and a
// callout. One column can be picked by hovering, clicking or the arrow keys; the pick shades
// its band and shows a tooltip beside it. A hidden table carries the same figures.
import { useEffect, useMemo, useState, type KeyboardEvent, type ReactNode } from 'react';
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

/** One series' segments as a single path: a column's top segment gets rounded top corners. */
export function segmentPath(x: number, top: number, w: number, h: number, rounded: boolean): string {
  if (h <= 0) return '';
  const r = rounded ? Math.min(4, w / 2, h) : 0;
  const f = (n: number) => Math.round(n * 100) / 100;
  if (r === 0) return `M${f(x)} ${f(top)}h${f(w)}v${f(h)}h${f(-w)}Z`;
  return `M${f(x)} ${f(top + r)}a${f(r)} ${f(r)} 0 0 1 ${f(r)} ${f(-r)}h${f(w - 2 * r)}a${f(r)} ${f(r)} 0 0 1 ${f(r)} ${f(r)}v${f(h - r)}h${f(-w)}Z`;
}

interface Geometry {
  n: number;
  band: number;
  bar: number;
  ceiling: number;
  totals: number[];
  y: (v: number) => number;
  innerH: number;
}

function geometryOf(series: readonly Series[], labels: readonly string[], width: number, height: number): Geometry {
  const totals = columnTotals(series.map((s) => s.values));
  const n = Math.max(labels.length, totals.length);
  const ceiling = niceCeiling(Math.max(0, ...totals));
  const innerW = width - AXIS_W;
  const innerH = height - TOP - BOTTOM;
  const band = n > 0 ? innerW / n : innerW;
  return { n, band, bar: barWidth(band), ceiling, totals, innerH, y: (v: number) => TOP + innerH - (v / ceiling) * innerH };
}

/** Every series drawn as one path, and the empty columns as thin lines: a year of many games stays a handful of elements. */
function Bars({ series, g }: { series: readonly Series[]; g: Geometry }) {
  const paths = series.map(() => [] as string[]);
  const empty: string[] = [];
  for (let i = 0; i < g.n; i++) {
    const x = AXIS_W + i * g.band + (g.band - g.bar) / 2;
    let base = 0;
    let lastSeries = -1;
    for (let k = 0; k < series.length; k++) if (Math.max(0, num(series[k].values[i])) > 0) lastSeries = k;
    let drawn = 0;
    for (let k = 0; k < series.length; k++) {
      const v = Math.max(0, num(series[k].values[i]));
      if (v === 0) continue;
      const top = g.y(base + v);
      const h = Math.max(0, g.y(base) - top - (drawn > 0 ? GAP : 0));
      base += v;
      drawn += 1;
      paths[k].push(segmentPath(x, top, g.bar, h, k === lastSeries));
    }
    if (drawn === 0) empty.push(segmentPath(x, TOP + g.innerH - 1.5, g.bar, 1.5, false));
  }
  return (
    <g data-bars>
      {series.map((s, k) =>
        paths[k].length ? <path key={s.key} d={paths[k].join('')} fill="currentColor" className={s.className} /> : null,
      )}
      {empty.length ? <path d={empty.join('')} fill="currentColor" className="text-neutral-300" /> : null}
    </g>
  );
}

const TABLE_ROWS_PER_STEP = 24;

/** How many rows to show: all of a short table, a long one a step per task so no single task holds the page. */
function useRowsShown(total: number): number {
  const [shown, setShown] = useState(Math.min(total, TABLE_ROWS_PER_STEP));
  useEffect(() => {
    setShown(Math.min(total, TABLE_ROWS_PER_STEP));
  }, [total]);
  useEffect(() => {
    if (shown >= total) return;
    const timer = setTimeout(() => setShown((n) => Math.min(total, n + TABLE_ROWS_PER_STEP)), 0);
    return () => clearTimeout(timer);
  }, [shown, total]);
  return Math.min(shown, total);
}

function HiddenTable({ series, labels, title }: { series: readonly Series[]; labels: readonly string[]; title: string }) {
  const rows = useRowsShown(labels.length);
  return (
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
        {labels.slice(0, rows).map((l, i) => (
          <tr key={i}>
            <th>{l}</th>
            {series.map((s) => (
              <td key={s.key}>{num(s.values[i])}</td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function StackedColumns({ series, labels, height = 184, width = 640, title, callout, markers = [], tooltip }: StackedColumnsProps) {
  const [picked, setPicked] = useState<number | null>(null);
  const g = useMemo(() => geometryOf(series, labels, width, height), [series, labels, width, height]);
  // The drawing and the hidden table do not depend on the pick: a pick redraws only its shade and tooltip.
  const bars = useMemo(() => <Bars series={series} g={g} />, [series, g]);
  const table = useMemo(() => <HiddenTable series={series} labels={labels} title={title} />, [series, labels, title]);
  const { n, band, ceiling, totals, y, innerH } = g;
  const innerW = width - AXIS_W;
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
  const columnAt = (clientX: number, svg: SVGSVGElement) => {
    const box = svg.getBoundingClientRect();
    const x = ((clientX - box.left) / Math.max(1, box.width)) * width - AXIS_W;
    const i = Math.floor(x / band);
    return i >= 0 && i < n ? i : null;
  };

  const tipLeft = picked !== null && (picked + 0.5) / Math.max(1, n) > 0.6;
  return (
    <div className="relative" data-testid="stacked-columns" data-columns={n}>
      <svg
        viewBox={`0 0 ${width} ${height}`}
        className="block h-auto w-full outline-none focus-visible:ring-2"
        role="img"
        aria-label={title}
        tabIndex={0}
        onKeyDown={onKey}
        onMouseMove={(e) => setPicked(columnAt(e.clientX, e.currentTarget))}
        onClick={(e) => {
          const i = columnAt(e.clientX, e.currentTarget);
          setPicked((p) => (p === i ? null : i));
        }}
        onMouseLeave={() => setPicked(null)}
      >
        {[half, ceiling]
          .filter((v) => Number.isInteger(v) && v > 0)
          .map((v) => (
            <g key={v}>
              <line x1={AXIS_W} x2={width} y1={y(v)} y2={y(v)} stroke="currentColor" className="text-neutral-200" />
              <text x={AXIS_W - 4} y={y(v) + 4} textAnchor="end" fontSize={10} fill="currentColor" className="text-neutral-500">
                {v}
              </text>
            </g>
          ))}
        {picked !== null ? (
          <rect x={AXIS_W + picked * band} y={TOP} width={band} height={innerH} fill="rgba(0,0,0,0.06)" data-picked={picked} />
        ) : null}
        <g opacity={picked === null ? 1 : 0.55}>{bars}</g>
        {picked !== null ? (
          <svg
            x={AXIS_W + picked * band}
            y={0}
            width={band}
            height={height}
            viewBox={`${AXIS_W + picked * band} 0 ${band} ${height}`}
            overflow="hidden"
          >
            {bars}
          </svg>
        ) : null}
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
      {table}
    </div>
  );
}
