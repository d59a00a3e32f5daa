// The compact activity list that opens beside the rail's Activity entry.
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { useAuth } from '../auth/AuthProvider';
import { AnyLink, Button, SkeletonText, cn } from '../components/kit';
import { usePortalTarget } from '../components/kit/overlay/overlayStack';
import { api } from '../lib/api';
import {
  previewItems,
  previewPlacement,
  PREVIEW_FEED_KEY,
  PREVIEW_WIDTH,
  readFeedPage,
  unreadRoomsRow,
  type FeedPage,
  type UnreadRoomsRow,
} from './activityPreview';
import { GameThumb } from './GameThumb';
import { useShellTexts } from './shellTexts';
import { ACTIVITY_FEED_KEY, chatRoomsKey, setUnread } from './socket/applyEvents';
import { parseUnread } from './socket/unread';

export function usePreviewFeed(enabled: boolean) {
  return useQuery({
    queryKey: PREVIEW_FEED_KEY,
    queryFn: async () => readFeedPage(await api.get('/activity/', { params: { filter: 'all', limit: 30 } })),
    enabled,
    staleTime: 30_000,
    refetchOnWindowFocus: true,
  });
}

function useChatRooms() {
  const { user } = useAuth();
  return useQuery({
    queryKey: chatRoomsKey(user?.id ?? null),
    queryFn: () => api.get<unknown>('/chat/rooms/mine/'),
    staleTime: 20_000,
    refetchOnWindowFocus: true,
  });
}

function UnreadRoomsLink({ row, onOpen }: { row: UnreadRoomsRow; onOpen: () => void }) {
  const t = useShellTexts();
  return (
    <AnyLink
      to={row.to}
      data-unread-rooms=""
      onClick={onOpen}
      className="flex items-center gap-3 border-b border-border px-4 py-2 text-sm font-medium hover:bg-pill focus-visible:bg-pill"
    >
      <span className="flex shrink-0 -space-x-2">
        {row.pictures.map((p, i) => (
          <GameThumb key={i} game={p} className="ring-2 ring-surface" />
        ))}
      </span>
      <span className="flex-1">{t('activityPreview.unreadRooms', { count: row.count })}</span>
    </AnyLink>
  );
}

/** Marks one item read in every cached feed, then takes the server's new counts. */
async function markRead(client: QueryClient, id: number): Promise<void> {
  client.setQueriesData({ queryKey: ACTIVITY_FEED_KEY }, (data: unknown) => {
    const page = data as FeedPage | undefined;
    if (!page || !Array.isArray(page.results)) return data;
    return { ...page, results: page.results.map((r) => ((r as { id?: unknown })?.id === id ? { ...(r as object), is_read: true } : r)) };
  });
  try {
    const unread = parseUnread(await api.post('/activity/read/', { ids: [id] }));
    if (unread) setUnread(client, unread);
  } catch {
    void client.invalidateQueries({ queryKey: ['activity', 'unread'] });
  }
}

export interface ActivityPreviewPanelProps {
  anchor: RefObject<HTMLElement | null>;
  unreadTotal: number;
  prefix: string;
  focusFirst: boolean;
  onClose: (returnFocus: boolean) => void;
  onPointerEnter: () => void;
  onPointerLeave: () => void;
}

export function ActivityPreviewPanel(props: ActivityPreviewPanelProps) {
  const t = useShellTexts();
  const client = useQueryClient();
  const feed = usePreviewFeed(true);
  const panel = useRef<HTMLDivElement>(null);
  const target = usePortalTarget();
  const [place, setPlace] = useState<{ top: number; left: number; maxHeight: number } | null>(null);
  const items = previewItems(feed.data);
  const rooms = useChatRooms();
  const roomsRow = unreadRoomsRow(rooms.data, props.prefix);

  useLayoutEffect(() => {
    const a = props.anchor.current?.getBoundingClientRect();
    if (!a || !panel.current) return;
    setPlace(previewPlacement(a, panel.current.scrollHeight, { width: window.innerWidth, height: window.innerHeight }));
  }, [props.anchor, feed.status, items.length, roomsRow !== null]);

  // Opened by keyboard: the first link takes focus once both reads have answered, so it does not jump later.
  const focused = useRef(false);
  const settled = !feed.isPending && !rooms.isPending;
  useLayoutEffect(() => {
    if (!props.focusFirst || !settled || focused.current) return;
    focused.current = true;
    panel.current?.querySelector<HTMLElement>('a[href]')?.focus();
  }, [props.focusFirst, settled]);

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Escape' || e.key === 'ArrowLeft') {
      e.preventDefault();
      e.stopPropagation();
      props.onClose(true);
    }
  };

  return createPortal(
    <div
      ref={panel}
      role="dialog"
      aria-label={t('activityPreview.label')}
      data-activity-preview=""
      onKeyDown={onKeyDown}
      onPointerEnter={props.onPointerEnter}
      onPointerLeave={props.onPointerLeave}
      className="fixed z-50 flex flex-col overflow-hidden rounded-xl border border-border bg-surface text-fg shadow-xl"
      style={{ width: PREVIEW_WIDTH, top: place?.top ?? -9999, left: place?.left ?? -9999, maxHeight: place?.maxHeight }}
    >
      <div className="flex items-center gap-2 border-b border-border px-4 py-3">
        <h2 className="flex-1 text-sm font-semibold">{t('activityPreview.title')}</h2>
        {props.unreadTotal > 0 ? (
          <span className="rounded-full bg-red-500 px-2 py-0.5 text-xs font-medium text-white">
            {t('activityPreview.new', { count: props.unreadTotal })}
          </span>
        ) : null}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">
        {roomsRow ? <UnreadRoomsLink row={roomsRow} onOpen={() => props.onClose(false)} /> : null}
        {feed.isPending ? (
          <ul aria-hidden="true" className="flex flex-col gap-3 p-4">
            {Array.from({ length: 4 }, (_, i) => (
              <li key={i}>
                <SkeletonText lines={2} />
              </li>
            ))}
          </ul>
        ) : feed.isError ? (
          <div role="alert" className="flex flex-col items-start gap-2 p-4 text-sm">
            <p>{t('activityPreview.failed')}</p>
            <Button size="sm" onClick={() => void feed.refetch()}>
              {t('activityPreview.retry')}
            </Button>
          </div>
        ) : items.length === 0 ? (
          <div className="p-4 text-sm">
            <p className="font-medium">{t('activityPreview.empty')}</p>
            <p className="text-fg-secondary">{t('activityPreview.emptyHint')}</p>
          </div>
        ) : (
          <ul className="flex flex-col py-1">
            {items.map((item) => (
              <li key={item.id}>
                <AnyLink
                  to={item.url ?? `${props.prefix}/activity`}
                  data-activity-row={item.id}
                  onClick={() => {
                    void markRead(client, item.id);
                    props.onClose(false);
                  }}
                  className={cn(
                    'flex items-start gap-2 px-4 py-2 text-sm hover:bg-pill focus-visible:bg-pill',
                    item.unread ? 'font-medium' : 'text-fg-secondary',
                  )}
                >
                  {item.unread ? (
                    <span aria-hidden="true" className="mt-1.5 h-2 w-2 shrink-0 rounded-full bg-red-500" />
                  ) : (
                    <span className="w-2 shrink-0" />
                  )}
                  <span className="line-clamp-2 flex-1">{item.title}</span>
                </AnyLink>
              </li>
            ))}
          </ul>
        )}
      </div>
      <div className="border-t border-border px-4 py-2">
        <AnyLink to={`${props.prefix}/activity`} onClick={() => props.onClose(false)} className="text-sm font-medium text-accent">
          {t('activityPreview.seeAll')}
        </AnyLink>
      </div>
    </div>,
    target,
  );
}
