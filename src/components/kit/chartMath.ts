// The small charts' geometry: points on a 120 x 40 drawing, a monotone smooth path that
// never overshoots its points (a dip to zero stays at zero), and the bars' boxes.

export const SPARK_W = 120;
export const SPARK_H = 40;
const PAD = 3;

const usable = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);
const r2 = (n: number) => Math.round(n * 100) / 100;

/** The scale's top: the largest of 1, the given maximum and the values. */
export function chartMax(values: readonly unknown[], max?: number): number {
  let top = Math.max(1, usable(max));
  for (const v of values) top = Math.max(top, usable(v));
  return top;
}

export interface Point {
  x: number;
  y: number;
}

export function sparkPoints(values: readonly unknown[], max?: number): Point[] {
  const top = chartMax(values, max);
  const y = (v: unknown) => r2(SPARK_H - PAD - (usable(v) / top) * (SPARK_H - 2 * PAD));
  if (values.length === 0) return [];
  // A single value draws a flat line across the whole drawing.
  if (values.length === 1)
    return [
      { x: 0, y: y(values[0]) },
      { x: SPARK_W, y: y(values[0]) },
    ];
  const step = SPARK_W / (values.length - 1);
  return values.map((v, i) => ({ x: r2(i * step), y: y(v) }));
}

/** Tangents of a monotone cubic through the points. */
function tangents(points: readonly Point[]): number[] {
  const n = points.length;
  const h: number[] = [];
  const s: number[] = [];
  for (let i = 0; i < n - 1; i++) {
    h.push(points[i + 1].x - points[i].x);
    s.push(h[i] === 0 ? 0 : (points[i + 1].y - points[i].y) / h[i]);
  }
  const m: number[] = [s[0]];
  for (let i = 1; i < n - 1; i++) {
    const s1 = s[i - 1];
    const s2 = s[i];
    if (s1 === 0 || s2 === 0 || Math.sign(s1) !== Math.sign(s2)) {
      m.push(0);
    } else {
      const w1 = 2 * h[i] + h[i - 1];
      const w2 = h[i] + 2 * h[i - 1];
      m.push((w1 + w2) / (w1 / s1 + w2 / s2));
    }
  }
  m.push(s[n - 2]);
  return m;
}

/** The smooth line's path: straight for two points, monotone cubic Béziers for more. */
export function sparkPath(points: readonly Point[]): string {
  if (points.length === 0) return '';
  const start = `M${points[0].x} ${points[0].y}`;
  if (points.length === 2) return `${start}L${points[1].x} ${points[1].y}`;
  const m = tangents(points);
  let d = start;
  for (let i = 0; i < points.length - 1; i++) {
    const a = points[i];
    const b = points[i + 1];
    const third = (b.x - a.x) / 3;
    d += `C${r2(a.x + third)} ${r2(a.y + m[i] * third)} ${r2(b.x - third)} ${r2(b.y - m[i + 1] * third)} ${b.x} ${b.y}`;
  }
  return d;
}

export const BAR_W = 8;
export const BAR_GAP = 3;

export interface Bar {
  x: number;
  y: number;
  height: number;
  empty: boolean;
}

export function barBoxes(values: readonly unknown[], max?: number): Bar[] {
  const top = chartMax(values, max);
  return values.map((v, i) => {
    const value = usable(v);
    const height = value === 0 ? 1.5 : Math.max(2, (value / top) * SPARK_H);
    return { x: i * (BAR_W + BAR_GAP), y: SPARK_H - height, height, empty: value === 0 };
  });
}

/** Which bar stands out: the last, the largest (the last of equal ones), none or a given index. */
export function highlightedBar(values: readonly unknown[], highlight: 'last' | 'max' | 'none' | number): number {
  if (highlight === 'none') return -1;
  if (typeof highlight === 'number') return highlight;
  if (highlight === 'last') return values.length - 1;
  let best = -1;
  let bestValue = -Infinity;
  values.forEach((v, i) => {
    const value = usable(v);
    if (value >= bestValue) {
      bestValue = value;
      best = i;
    }
  });
  return best;
}
