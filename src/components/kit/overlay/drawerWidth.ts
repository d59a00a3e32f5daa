// Width rules of the side drawer, apart from the component so they can be tested alone.
import { localStore } from '../../../lib/storage';

export function effectiveMaxWidth(maxWidth: number, containerWidth: number): number {
  return Math.min(maxWidth, containerWidth - 48);
}

export function clampWidth(width: number, min: number, max: number): number {
  return Math.max(min, Math.min(width, max));
}

/** The remembered width when it reads as a finite number, else the default; clamped. */
export function initialDrawerWidth(o: {
  storageKey?: string;
  defaultWidth: number;
  minWidth: number;
  maxWidth: number;
  containerWidth: number;
}): number {
  let width = o.defaultWidth;
  if (o.storageKey) {
    const raw = localStore.get(o.storageKey);
    const n = raw === null ? NaN : Number(raw);
    if (raw !== null && raw.trim() !== '' && Number.isFinite(n)) width = n;
  }
  return clampWidth(width, o.minWidth, effectiveMaxWidth(o.maxWidth, o.containerWidth));
}

/** A key on the resize handle: ArrowLeft widens, ArrowRight narrows, Home max, End min. */
export function keyedWidth(key: string, shift: boolean, width: number, min: number, max: number): number | null {
  const step = shift ? 64 : 16;
  if (key === 'ArrowLeft') return clampWidth(width + step, min, max);
  if (key === 'ArrowRight') return clampWidth(width - step, min, max);
  if (key === 'Home') return max;
  if (key === 'End') return min;
  return null;
}

/** A phone sheet dragged down this far, or flicked this fast, closes. */
export function sheetDragCloses(distance: number, velocityPxPerS: number): boolean {
  return distance > 120 || velocityPxPerS > 600;
}
