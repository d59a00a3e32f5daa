// Reordering tabs by dragging one onto another; the drag starts after 5 px.
import { usePointerReorder } from '../../components/kit/usePointerReorder';

export const TAB_DRAG_START_PX = 5;

const tabUnder = (e: PointerEvent): string | null =>
  e.target instanceof Element ? (e.target.closest<HTMLElement>('[data-tab]')?.dataset.tab ?? null) : null;

export function useTabDrag(onReorder: (from: string, to: string) => void) {
  return usePointerReorder<string, undefined>({
    threshold: TAB_DRAG_START_PX,
    measure: () => undefined,
    target: tabUnder,
    onDrop: onReorder,
  });
}
