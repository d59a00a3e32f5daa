// A windowed list for the transcript: only rows near the view are mounted; it opens at
// the newest row, follows new rows while the reader is at the bottom, keeps its place
// when older rows are prepended and asks for older rows at the top.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { rowAt, rowOffsets, showJump, visibleRange } from './windowing';

const AT_BOTTOM_PX = 48;

type View = { top: number; height: number };
/** A view update that keeps the held view when nothing moved, so React skips the render. */
const sameView =
  (top: number, height: number) =>
  (v: View): View =>
    v.top === top && v.height === height ? v : { top, height };

interface SlotProps {
  row: { key: string };
  index: number;
  renderRow(row: never, index: number): ReactNode;
}

/**
 * One mounted row. Scrolling re-renders the list but not its rows: a row is drawn again
 * only when it, its place or the renderer changed (callers keep the renderer stable).
 */
const Slot = memo(function Slot({ row, index, renderRow }: SlotProps) {
  return <>{renderRow(row as never, index)}</>;
});

export interface VirtualListProps<R extends { key: string }> {
  rows: readonly R[];
  renderRow(row: R, index: number): ReactNode;
  followKey: number;
  onReachTop?(): void;
  header?: ReactNode;
  footer?: ReactNode;
  jumpLabel: string;
}

export function VirtualList<R extends { key: string }>({
  rows,
  renderRow,
  followKey,
  onReachTop,
  header,
  footer,
  jumpLabel,
}: VirtualListProps<R>) {
  const scroller = useRef<HTMLDivElement | null>(null);
  const heights = useRef(new Map<string, number>());
  const [measured, setMeasured] = useState(0);
  const [view, setView] = useState({ top: 0, height: 800 });
  const following = useRef(true);
  const [jump, setJump] = useState(false);
  const anchor = useRef<{ key: string; delta: number } | null>(null);
  const keys = useMemo(() => rows.map((r) => r.key), [rows]);
  const indexOfKey = useMemo(() => new Map(keys.map((k, i) => [k, i])), [keys]);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const offsets = useMemo(() => rowOffsets(keys, heights.current), [keys, measured]);
  const [start, end] = visibleRange(offsets, view.top, view.height);
  const total = offsets[offsets.length - 1];

  const observer = useMemo(
    () =>
      typeof ResizeObserver === 'undefined'
        ? null
        : new ResizeObserver((records) => {
            let changed = false;
            for (const r of records) {
              const key = (r.target as HTMLElement).dataset.rowKey;
              const h = Math.round((r.target as HTMLElement).getBoundingClientRect().height);
              if (key && h > 0 && heights.current.get(key) !== h) {
                heights.current.set(key, h);
                changed = true;
              }
            }
            if (changed) setMeasured((n) => n + 1);
          }),
    [],
  );
  useEffect(() => () => observer?.disconnect(), [observer]);

  const measure = useCallback(
    (el: HTMLDivElement | null) => {
      if (!el || !observer) return;
      observer.observe(el);
      return () => observer.unobserve(el);
    },
    [observer],
  );

  const toBottom = useCallback((smooth = false) => {
    const el = scroller.current;
    if (!el) return;
    following.current = true;
    el.scrollTo({ top: el.scrollHeight, behavior: smooth ? 'smooth' : 'auto' });
  }, []);

  const onScroll = useCallback(() => {
    const el = scroller.current;
    if (!el) return;
    const distance = el.scrollHeight - el.scrollTop - el.clientHeight;
    following.current = distance <= AT_BOTTOM_PX;
    setJump(showJump(distance, el.clientHeight, false));
    setView(sameView(el.scrollTop, el.clientHeight));
    const first = rowAt(offsets, el.scrollTop);
    anchor.current = keys[first] ? { key: keys[first], delta: offsets[first] - el.scrollTop } : null;
    if (el.scrollTop <= 4) onReachTop?.();
  }, [offsets, keys, onReachTop]);

  // Keep the reader's place when rows are prepended, or stay at the bottom while following.
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    if (following.current) {
      el.scrollTop = el.scrollHeight;
    } else if (anchor.current) {
      const i = indexOfKey.get(anchor.current.key);
      if (i !== undefined) el.scrollTop = offsets[i] - anchor.current.delta;
      const distance = el.scrollHeight - el.scrollTop - el.clientHeight;
      setJump(showJump(distance, el.clientHeight, true));
    }
    setView(sameView(el.scrollTop, el.clientHeight || 800));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the index follows the keys
  }, [keys, offsets]);

  useEffect(() => {
    toBottom();
  }, [followKey, toBottom]);

  return (
    <div className="relative min-h-0 flex-1">
      <div ref={scroller} onScroll={onScroll} className="h-full overflow-y-auto px-3" data-testid="chat-scroller">
        {header}
        <div style={{ height: total, position: 'relative' }}>
          <div style={{ position: 'absolute', top: offsets[start] ?? 0, left: 0, right: 0 }}>
            {rows.slice(start, end).map((row, i) => (
              <div key={row.key} ref={measure} data-row-key={row.key} data-testid="chat-row">
                <Slot row={row} index={start + i} renderRow={renderRow as SlotProps['renderRow']} />
              </div>
            ))}
          </div>
        </div>
        {footer}
      </div>
      {jump && (
        <button
          type="button"
          onClick={() => toBottom(true)}
          className="absolute bottom-3 left-1/2 -translate-x-1/2 rounded-full border border-border bg-elevated px-3 py-1 text-xs shadow"
        >
          {jumpLabel}
        </button>
      )}
    </div>
  );
}
