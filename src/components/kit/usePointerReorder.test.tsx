import { fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { QueueList } from '../../studio/chat/QueueList';
import { TAB_DRAG_START_PX } from '../../studio/workspace/useTabDrag';
import { DRAG_THRESHOLD_PX } from '../../studio/chat/queueRules';
import { dragStarted } from './usePointerReorder';

describe('pointer reorder', () => {
  it.each([
    ['tabs', TAB_DRAG_START_PX, 4, 0, false],
    ['tabs', TAB_DRAG_START_PX, 3, 3, false],
    ['tabs', TAB_DRAG_START_PX, 5, 0, true],
    ['tabs', TAB_DRAG_START_PX, 4, 3, true],
    ['tabs', TAB_DRAG_START_PX, 0, -5, true],
    ['queue', DRAG_THRESHOLD_PX, 0, 3, false],
    ['queue', DRAG_THRESHOLD_PX, 2, 2, false],
    ['queue', DRAG_THRESHOLD_PX, 0, -4, true],
    ['queue', DRAG_THRESHOLD_PX, 3, 3, true],
  ])('%s: a press that moved (%i, %i) past %i px is a drag: %s', (_, threshold, dx, dy, expected) => {
    expect(dragStarted(dx, dy, threshold as number)).toBe(expected);
  });
});

describe('queue drag', () => {
  afterEach(() => vi.restoreAllMocks());

  // Four rows of 40 px from the top of the page; the row boxes are counted as they are read.
  const setup = () => {
    localStorage.clear();
    const onReorder = vi.fn();
    const items = [1, 2, 3, 4].map((id) => ({ id, prompt: `prompt ${id}`, position: id, status: 'pending' as const }));
    const view = render(
      <QueueList
        gameId={7}
        items={items}
        paused={false}
        editingId={null}
        onRemove={vi.fn()}
        onClear={vi.fn()}
        onReorder={onReorder}
        onSetPaused={vi.fn()}
        onEdit={vi.fn()}
      />,
    );
    fireEvent.click(view.getByRole('button', { expanded: false }));
    const rows = view.getAllByTestId('queue-item');
    const reads = vi.fn();
    rows.forEach((row, i) => {
      row.getBoundingClientRect = () => (reads(), { top: i * 40, height: 40 } as DOMRect);
    });
    const handle = (i: number) => rows[i].querySelector('button')!;
    return { onReorder, rows, reads, handle };
  };

  it('drops the first row below the third, reading the rows once for the whole drag', () => {
    const { onReorder, rows, reads, handle } = setup();
    fireEvent.pointerDown(handle(0), { button: 0, clientX: 5, clientY: 20 });
    for (const y of [30, 50, 70, 90, 110]) fireEvent.pointerMove(handle(0), { clientX: 5, clientY: y });
    expect(rows[0].className).toContain('opacity-60');
    fireEvent.pointerUp(handle(0), { clientX: 5, clientY: 110 });
    expect(onReorder).toHaveBeenCalledExactlyOnceWith([2, 3, 1, 4]);
    expect(reads).toHaveBeenCalledTimes(4);
    expect(rows[0].className).not.toContain('opacity-60');
  });

  it.each([
    ['a 3 px wobble', [63], 'pointerup'],
    ['a drop back on its own place', [150, 60], 'pointerup'],
    ['a drag the system cancels', [150], 'pointercancel'],
  ])('%s reorders nothing', (_, moves, end) => {
    const { onReorder, handle } = setup();
    fireEvent.pointerDown(handle(1), { button: 0, clientX: 5, clientY: 60 });
    for (const y of moves) fireEvent.pointerMove(handle(1), { clientX: 5, clientY: y });
    fireEvent(handle(1), new PointerEvent(end, { bubbles: true, clientX: 5, clientY: moves.at(-1) }));
    expect(onReorder).not.toHaveBeenCalled();
  });
});
