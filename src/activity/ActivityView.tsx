// /activity: the feed by filter, grouped by day, with the chat rooms of the user's games.
import { useMemo, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router-dom';
import { useAuth } from '../auth/AuthProvider';
import { Avatar, Button, EmptyState, ErrorBlock, PageHeader, SkeletonBlock, Tabs, useMediaQuery } from '../components/kit';
import { allowedUserLink } from '../components/kit/safeUrl';
import { localStore } from '../lib/storage/safeStorage';
import { StorageKey } from '../lib/storage/storageKeys';
import { relativeTime } from '../library/format';
import { useLanguage } from '../library/texts';
import { actorLabel, failedBuildBody, rowTitle } from './rowText';
import {
  drawerWidth,
  feedItems,
  FILTERS,
  filterOf,
  groupByDay,
  roomOf,
  sortRooms,
  validRoomId,
  type ActivityItem,
  type Filter,
  type Room,
} from './rules';
import { useActivityPlural, useActivityTexts, type ActivityTextKey } from './texts';
import { useFeed, useLiveItems, useReadMarks, useRooms } from './useActivity';
import { useSeen } from './useSeen';
import { useNearEnd } from '../library/useNearEnd';

const ACTIONS = new Set(['answer', 'approve', 'open', 'reply', 'view', 'share']);

function Row({
  item,
  onOpen,
  seenRef,
}: {
  item: ActivityItem;
  onOpen: (item: ActivityItem) => void;
  seenRef: (n: HTMLElement | null) => void;
}) {
  const t = useActivityTexts();
  const plural = useActivityPlural();
  const lang = useLanguage();
  const href = allowedUserLink(item.url ?? item.action?.url ?? null);
  const action = item.action && ACTIONS.has(item.action.kind) ? item.action : null;
  const actors = (item.actors ?? []).slice(0, 3);
  const say = t as (k: string, v?: Record<string, string | number>) => string;
  const body = item.kind === 'ai_build_failed' ? failedBuildBody(item, say) : item.body;
  return (
    <li
      ref={item.is_read ? undefined : seenRef}
      data-activity-id={item.id}
      data-activity-kind={item.kind}
      data-unread={item.is_read ? undefined : ''}
      className="flex items-start gap-3 rounded-card p-2 hover:bg-surface-2"
    >
      <div className="min-w-0 flex-1">
        <button type="button" className="line-clamp-3 text-left font-medium" onClick={() => onOpen(item)} data-href={href ?? undefined}>
          {rowTitle(item, say, plural, (a) => actorLabel(a, lang, say))}
        </button>
        {body && <p className="line-clamp-2 text-sm text-fg-secondary">{body}</p>}
        <div className="mt-1 flex items-center gap-2 text-xs text-fg-secondary">
          {actors.map((a, i) => (
            <Avatar
              key={i}
              user={{ username: a.username ?? a.anonymous ?? '?', profile_picture: allowedUserLink(a.avatar_url ?? null) }}
              size="xs"
            />
          ))}
          {!item.is_read && <span aria-label={t('unreadDot')} className="h-2 w-2 rounded-full bg-accent" />}
          <span>{relativeTime(item.updated_at, lang)}</span>
        </div>
      </div>
      {action && allowedUserLink(action.url) && (
        <Button
          size="sm"
          variant={action.kind === 'answer' || action.kind === 'approve' ? 'primary' : 'secondary'}
          href={allowedUserLink(action.url)!}
        >
          {t(`action.${action.kind}` as ActivityTextKey)}
        </Button>
      )}
    </li>
  );
}

function RoomRow({ room, onOpen }: { room: Room; onOpen: (room: Room) => void }) {
  const t = useActivityTexts();
  const { user } = useAuth();
  const last = room.last_message;
  const line =
    room.enabled === false
      ? t('chats.off')
      : !last
        ? t('chats.noMessages')
        : last.author?.username === user?.username
          ? t('chats.you', { text: last.text ?? '' })
          : t('chats.line', { author: last.author?.username ?? '', text: last.text ?? '' });
  return (
    <li>
      <button
        type="button"
        className="flex w-full items-center gap-3 rounded-card p-2 text-left hover:bg-surface-2"
        onClick={() => onOpen(room)}
        data-room={room.room_id}
      >
        <span className="relative h-10 w-10 shrink-0 rounded bg-surface-2">
          {(room.unread ?? 0) > 0 && (
            <span className="absolute -right-1 -top-1 rounded-full bg-accent px-1 text-xs text-on-accent" data-room-unread>
              {(room.unread ?? 0) > 99 ? '99+' : room.unread}
            </span>
          )}
        </span>
        <span className="min-w-0 flex-1">
          <span className="block truncate font-medium">{room.game?.name ?? t('chats.gameChat')}</span>
          <span className="block truncate text-sm text-fg-secondary">{line}</span>
          <span className="block text-xs text-fg-secondary">
            {room.enabled === false
              ? t('chats.offShort')
              : (room.online ?? 0) > 0
                ? t('chats.here', { count: room.online ?? 0 })
                : t('chats.nobody')}
          </span>
        </span>
      </button>
    </li>
  );
}

function OpenRoom({ room, onClose, wide }: { room: Room; onClose: () => void; wide: boolean }) {
  const t = useActivityTexts();
  return (
    <section data-open-room={room.room_id} className="flex flex-col gap-2 rounded-card border border-line p-3">
      <header className="flex items-center justify-between gap-2">
        <div>
          <h2 className="font-semibold">
            {room.game?.name ?? t('chats.gameChat')} <span className="rounded-full bg-surface-2 px-2 text-xs">{t('chats.creator')}</span>
          </h2>
          <p className="text-xs text-fg-secondary">
            {room.enabled === false ? t('chats.offShort') : t('chats.postAs', { count: room.online ?? 0 })}
          </p>
        </div>
        <Button size="sm" variant="ghost" onClick={onClose}>
          {wide ? t('chats.close') : t('chats.back')}
        </Button>
      </header>
      {room.game && (
        <a href={`/studio/${room.game.id}?manage=overview`} className="text-sm text-accent">
          {t('chats.openGame')}
        </a>
      )}
      {room.last_message?.text && (
        <p className="rounded bg-surface-2 p-2 text-sm">
          {t('chats.line', { author: room.last_message.author?.username ?? '', text: room.last_message.text })}
        </p>
      )}
    </section>
  );
}

function Feed({ filter, onRoom }: { filter: Filter; onRoom: (id: string) => void }) {
  const t = useActivityTexts();
  const q = useFeed(filter);
  const marks = useReadMarks();
  const navigate = useNavigate();
  const seenRef = useSeen((ids) => marks.items(ids));
  const items = useMemo(() => feedItems(q.data), [q.data]);
  const more = useNearEnd(() => void q.fetchNextPage(), !!q.hasNextPage && !q.isFetchingNextPage);
  if (q.isError && !q.data) return <ErrorBlock title={t('loadFailed')} onRetry={() => void q.refetch()} />;
  if (q.isPending)
    return (
      <div className="flex flex-col gap-2">
        {[0, 1, 2, 3].map((i) => (
          <SkeletonBlock key={i} className="h-14" />
        ))}
      </div>
    );
  if (!items.length)
    return (
      <EmptyState
        title={t(`empty.${filter}` as ActivityTextKey)}
        body={t(`empty.${filter}Body` as ActivityTextKey)}
        action={{ label: t('empty.action'), href: '/create' }}
      />
    );
  const open = (item: ActivityItem) => {
    if (!item.is_read) marks.items([item.id]);
    const room = roomOf(item);
    if (room) return onRoom(room);
    const href = allowedUserLink(item.url ?? item.action?.url ?? null);
    if (!href) return;
    if (href.startsWith('/')) navigate(href);
    else window.open(href, '_blank', 'noopener,noreferrer');
  };
  return (
    <div data-activity-feed={filter}>
      {groupByDay(items).map(({ group, items: rows }) => (
        <section key={`${group}-${rows[0].id}`} className="mb-4">
          <h2 className="mb-1 text-sm font-semibold text-fg-secondary">{t(`group.${group}` as ActivityTextKey)}</h2>
          <ul className="flex flex-col">
            {rows.map((item) => (
              <Row key={item.id} item={item} onOpen={open} seenRef={seenRef} />
            ))}
          </ul>
        </section>
      ))}
      {q.hasNextPage ? (
        <div ref={more} className="flex justify-center">
          <Button variant="secondary" loading={q.isFetchingNextPage} onClick={() => void q.fetchNextPage()}>
            {t('showMore')}
          </Button>
        </div>
      ) : (
        <p className="py-4 text-center text-sm text-fg-secondary">{t('end')}</p>
      )}
    </div>
  );
}

export function ActivityView() {
  const t = useActivityTexts();
  const plural = useActivityPlural();
  const [params, setParams] = useSearchParams();
  const filter = filterOf(params.get('filter'));
  const roomId = validRoomId(params.get('room'));
  const wide = useMediaQuery('(min-width: 1280px)');
  const rooms = useRooms();
  const feed = useFeed(filter);
  const marks = useReadMarks();
  useLiveItems();
  const [announced, setAnnounced] = useState('');
  const sorted = useMemo(() => sortRooms(rooms.data ?? []), [rooms.data]);
  const unreadRooms = sorted.filter((r) => (r.unread ?? 0) > 0).length;
  const openRoom = sorted.find((r) => r.room_id === roomId) ?? null;
  const setParam = (key: string, value: string | null) =>
    setParams(
      (p) => {
        const next = new URLSearchParams(p);
        if (value === null) next.delete(key);
        else next.set(key, value);
        return next;
      },
      { replace: key === 'room' && value === null },
    );
  const onRoom = (id: string) => {
    const room = sorted.find((r) => r.room_id === id);
    if (room) void marks.room(room);
    setParam('room', id);
  };
  const anyUnread = feedItems(feed.data).some((i) => !i.is_read) || ((filter === 'all' || filter === 'chats') && unreadRooms > 0);
  const roomsPanel = openRoom ? (
    <OpenRoom room={openRoom} wide={wide} onClose={() => setParam('room', null)} />
  ) : rooms.isError ? (
    <ErrorBlock title={t('roomsFailed')} onRetry={() => void rooms.refetch()} />
  ) : (
    <section data-rooms>
      <h2 className="font-semibold">{t('chats.title')}</h2>
      <p className="text-sm text-fg-secondary">{unreadRooms ? plural('chats.unreadRooms', unreadRooms) : t('chats.upToDate')}</p>
      <ul className="mt-2 flex flex-col gap-1">
        {sorted.map((r) => (
          <RoomRow key={r.room_id} room={r} onOpen={(room) => onRoom(room.room_id)} />
        ))}
      </ul>
    </section>
  );
  const width = drawerWidth(localStore.get(StorageKey.activityRoomWidth));
  return (
    <div className="flex gap-6 p-4 md:p-6" data-activity>
      <div className="min-w-0 flex-1">
        <PageHeader title={t('page.title')} subtitle={t('page.subtitle')} />
        <div className="my-3 flex items-center justify-between gap-2">
          <Tabs
            label={t('page.title')}
            variant="pills"
            value={filter}
            onValueChange={(v) => setParam('filter', v === 'all' ? null : v)}
            items={FILTERS.map((f) => ({ value: f, label: t(`filter.${f}`) }))}
          />
          {anyUnread && (
            <Button size="sm" variant="ghost" onClick={() => void marks.all(filter).then(() => setAnnounced(t('markedAll')))}>
              {t('markAll')}
            </Button>
          )}
        </div>
        <p role="status" aria-live="polite" className="sr-only">
          {announced}
        </p>
        {filter === 'chats' ? (
          wide ? (
            <EmptyState title={t('chats.pick')} body={t('chats.pickBody')} />
          ) : (
            roomsPanel
          )
        ) : (
          <Feed filter={filter} onRoom={onRoom} />
        )}
      </div>
      {wide && <aside className="w-96 shrink-0">{roomsPanel}</aside>}
      {!wide && openRoom && (
        <div className="fixed inset-y-0 right-0 z-30 max-w-full overflow-auto bg-surface p-3 shadow-lg" style={{ width }}>
          <OpenRoom room={openRoom} wide={false} onClose={() => setParam('room', null)} />
        </div>
      )}
    </div>
  );
}
