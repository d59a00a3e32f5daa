// The activity preview beside the rail: when it opens and closes under the pointer,
// where it sits, and the rows it shows.
import { allowedUserLink } from '../components/kit/safeUrl';
import { ACTIVITY_FEED_KEY } from './socket/applyEvents';

export const PREVIEW_OPEN_MS = 380;
export const PREVIEW_CLOSE_MS = 240;
export const PREVIEW_MARGIN = 12;
export const PREVIEW_MAX_HEIGHT = 600;
export const PREVIEW_WIDTH = 360;
export const PREVIEW_ROWS = 6;
export const PREVIEW_FEED_KEY = [...ACTIVITY_FEED_KEY, 'all'] as const;

export interface PreviewItem {
  id: number;
  title: string;
  url: string | null;
  unread: boolean;
  updatedAt: string | null;
}

export interface FeedPage {
  results: unknown[];
  next: string | null;
}

export function readFeedPage(body: unknown): FeedPage {
  const b = body as { results?: unknown; next?: unknown } | null;
  const results = Array.isArray(body) ? body : Array.isArray(b?.results) ? b.results : [];
  return { results, next: typeof b?.next === 'string' ? b.next : null };
}

/** Server addresses are followed only when in-app or https. */
function safeRowUrl(value: unknown): string | null {
  return typeof value === 'string' ? allowedUserLink(value) : null;
}

/** The first rows of the feed; items without an id or a title are left out. */
export function previewItems(page: FeedPage | undefined): PreviewItem[] {
  const items: PreviewItem[] = [];
  for (const raw of page?.results ?? []) {
    const r = raw as Record<string, unknown> | null;
    if (!r || typeof r.id !== 'number' || typeof r.title !== 'string' || !r.title) continue;
    const action = r.action as { url?: unknown } | null | undefined;
    const url = safeRowUrl(r.url) ?? safeRowUrl(action?.url);
    items.push({ id: r.id, title: r.title, url, unread: r.is_read === false, updatedAt: typeof r.updated_at === 'string' ? r.updated_at : null });
    if (items.length === PREVIEW_ROWS) break;
  }
  return items;
}

/** Beside the anchor, kept 12 px inside the window and at most 600 px high. */
export function previewPlacement(
  anchor: { top: number; right: number },
  panelHeight: number,
  viewport: { width: number; height: number },
): { top: number; left: number; maxHeight: number } {
  const maxHeight = Math.max(0, Math.min(PREVIEW_MAX_HEIGHT, viewport.height - 2 * PREVIEW_MARGIN));
  const height = Math.min(panelHeight, maxHeight);
  const top = Math.max(PREVIEW_MARGIN, Math.min(anchor.top, viewport.height - PREVIEW_MARGIN - height));
  const left = Math.max(PREVIEW_MARGIN, Math.min(anchor.right + 8, viewport.width - PREVIEW_MARGIN - PREVIEW_WIDTH));
  return { top, left, maxHeight };
}

/** Opens after the pointer rested for a while; closes a little after it left (the way across the gap stays open). */
export function createHoverIntent(setOpen: (open: boolean) => void, openMs = PREVIEW_OPEN_MS, closeMs = PREVIEW_CLOSE_MS) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const clear = () => {
    if (timer) clearTimeout(timer);
    timer = null;
  };
  return {
    enter() {
      clear();
      timer = setTimeout(() => setOpen(true), openMs);
    },
    /** The pointer is over the open panel: keep it. */
    stay: clear,
    leave() {
      clear();
      timer = setTimeout(() => setOpen(false), closeMs);
    },
    cancel: clear,
  };
}
