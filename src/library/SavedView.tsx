// The saved page: recently played, favourites and followed creators, one tab each.
import { useMemo, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useSearchParams } from 'react-router-dom';
import { toast } from 'sonner';
import {
  Avatar,
  Button,
  EmptyState,
  ErrorBlock,
  IconButton,
  Link,
  PageHeader,
  SkeletonBlock,
  StarIcon,
  Tabs,
  useMediaQuery,
} from '../components/kit';
import { allowedUserLink } from '../components/kit/safeUrl';
import type { FavoriteRow, RecentRow, SavedCreator } from './libraryApi';
import { durationText, relativeTime } from './format';
import { liveCountQualifies, mergePages, playAddress, recentAction } from './rules';
import { useLanguage, useSavedPlural, useSavedTexts } from './texts';
import { applyFavorite, takeFavorite, useFavorites, useFollowing, useFollowToggle, useRecent } from './useSaved';
import { useNearEnd } from './useNearEnd';

const TABS = ['recent', 'favorites', 'following'] as const;
type Tab = (typeof TABS)[number];

export function SavedView() {
  const t = useSavedTexts();
  const [params, setParams] = useSearchParams();
  const raw = params.get('tab');
  const tab: Tab = (TABS as readonly string[]).includes(raw ?? '') ? (raw as Tab) : 'recent';
  const wide = useMediaQuery('(min-width: 1280px)');
  const setTab = (v: string) => setParams((p) => new URLSearchParams({ ...Object.fromEntries(p), tab: v }), { replace: true });
  return (
    <div data-saved className="flex flex-col gap-4 p-4 md:p-6">
      <PageHeader title={t('saved.title')} subtitle={t('saved.subtitle')} />
      <Tabs
        label={t('saved.title')}
        value={tab}
        onValueChange={setTab}
        variant="underline"
        items={TABS.map((v) => ({ value: v, label: t(`tab.${v}`) }))}
      />
      <div className="flex gap-6">
        <div className="min-w-0 flex-1">
          {tab === 'recent' && <RecentTab />}
          {tab === 'favorites' && <FavoritesTab />}
          {tab === 'following' && <FollowingTab />}
        </div>
        {wide && tab !== 'following' && <FollowingAside onSeeAll={() => setTab('following')} />}
      </div>
    </div>
  );
}

function Rows({ n }: { n: number }) {
  return (
    <div className="flex flex-col gap-2">
      {Array.from({ length: n }, (_, i) => (
        <SkeletonBlock key={i} className="h-16" />
      ))}
    </div>
  );
}

function MoreButton({ more, loading, onMore }: { more: boolean; loading: boolean; onMore: () => void }) {
  const t = useSavedTexts();
  const ref = useNearEnd(onMore, more && !loading);
  if (!more) return null;
  return (
    <div ref={ref} className="flex justify-center">
      <Button variant="secondary" onClick={onMore} disabled={loading}>
        {loading ? t('loading') : t('library.showMore')}
      </Button>
    </div>
  );
}

function Thumb({ src }: { src?: string | null }) {
  const safe = allowedUserLink(src ?? null);
  return (
    <div className="h-12 w-20 shrink-0 overflow-hidden rounded bg-surface-2">
      {safe && <img src={safe} alt="" className="h-full w-full object-cover" />}
    </div>
  );
}

function RecentTab() {
  const t = useSavedTexts();
  const lang = useLanguage();
  const q = useRecent();
  const client = useQueryClient();
  const rows = useMemo(() => mergePages(q.data?.pages ?? [], (r: RecentRow) => r.game.id), [q.data]);
  const [hearts, setHearts] = useState<Record<number, boolean>>({});
  if (q.isError && !q.data) return <ErrorBlock onRetry={() => void q.refetch()} />;
  if (q.isPending) return <Rows n={6} />;
  if (rows.length === 0)
    return <EmptyState title={t('empty.recent')} body={t('empty.recentBody')} action={{ label: t('empty.recentAction'), href: '/play' }} />;
  const heart = async (row: RecentRow) => {
    const wanted = !(hearts[row.game.id] ?? row.favorited);
    setHearts((h) => ({ ...h, [row.game.id]: wanted }));
    const ok = await applyFavorite(client, row.game.id, wanted);
    if (!ok) {
      setHearts((h) => ({ ...h, [row.game.id]: !wanted }));
      void client.invalidateQueries({ queryKey: ['signed-in', 'saved', 'favorites'] });
    }
  };
  return (
    <div className="flex flex-col gap-2" data-recent-list>
      {rows.map((row) => {
        const live = liveCountQualifies(row.playing_now);
        const action = recentAction(row, live);
        const favorited = hearts[row.game.id] ?? row.favorited;
        return (
          <div key={row.game.id} data-recent-row={row.game.id} className="flex items-center gap-3 rounded-card border border-line p-2">
            <Thumb src={row.game.poster_url ?? row.game.cover_url} />
            <div className="min-w-0 flex-1">
              <div className="truncate font-medium">{row.game.name}</div>
              <div className="flex flex-wrap gap-2 text-sm text-fg-secondary">
                {row.game.user && <span>@{row.game.user}</span>}
                {row.last_played_at && <span>{t('recent.played', { when: relativeTime(row.last_played_at, lang) })}</span>}
                {row.total_seconds >= 1 && <span>{t('recent.total', { time: durationText(row.total_seconds, lang) })}</span>}
                {row.updated_since_last_play && !row.playing_now && (
                  <span className="rounded-full bg-surface-2 px-2">{t('recent.updated')}</span>
                )}
                {live && <span>{t('recent.online', { count: row.playing_now })}</span>}
              </div>
            </div>
            <IconButton
              icon={StarIcon}
              pressed={favorited}
              pressedTone="favorite"
              variant="ghost"
              label={favorited ? t('heart.remove', { name: row.game.name }) : t('heart.add', { name: row.game.name })}
              onClick={() => void heart(row)}
            />
            <Button size="sm" variant={action === 'join' ? 'primary' : 'secondary'} href={playAddress(row.game)}>
              {t(`recent.${action}`)}
            </Button>
          </div>
        );
      })}
      <MoreButton more={!!q.hasNextPage} loading={q.isFetchingNextPage} onMore={() => void q.fetchNextPage()} />
    </div>
  );
}

function FavoritesTab() {
  const t = useSavedTexts();
  const lang = useLanguage();
  const q = useFavorites();
  const client = useQueryClient();
  const rows = useMemo(() => mergePages(q.data?.pages ?? [], (r: FavoriteRow) => r.game.id), [q.data]);
  if (q.isError && !q.data) return <ErrorBlock onRetry={() => void q.refetch()} />;
  if (q.isPending) return <Rows n={5} />;
  if (rows.length === 0)
    return (
      <EmptyState
        title={t('empty.favorites')}
        body={t('empty.favoritesBody')}
        action={{ label: t('empty.favoritesAction'), href: '/play' }}
      />
    );
  const remove = async (row: FavoriteRow) => {
    const putBack = takeFavorite(client, row.game.id);
    const undo = async () => {
      putBack();
      await applyFavorite(client, row.game.id, true);
    };
    if (await applyFavorite(client, row.game.id, false)) {
      toast(t('favorites.removed', { name: row.game.name }), { action: { label: t('toast.undo'), onClick: () => void undo() } });
    } else {
      putBack();
      toast.error(t('favorites.removeFailed', { name: row.game.name }));
    }
  };
  return (
    <div className="flex flex-col gap-2" data-favorites-list>
      {rows.map((row) => (
        <div key={row.game.id} data-favorite-row={row.game.id} className="flex items-center gap-3 rounded-card border border-line p-2">
          <Thumb src={row.game.poster_url ?? row.game.cover_url} />
          <div className="min-w-0 flex-1">
            <Link to={playAddress(row.game)} className="truncate font-medium">
              {row.game.name}
            </Link>
            <div className="text-sm text-fg-secondary">
              {row.saved_at && t('favorites.saved', { when: relativeTime(row.saved_at, lang) })}
            </div>
          </div>
          <IconButton
            icon={StarIcon}
            pressed
            pressedTone="favorite"
            variant="ghost"
            label={t('heart.remove', { name: row.game.name })}
            onClick={() => void remove(row)}
          />
        </div>
      ))}
      <MoreButton more={!!q.hasNextPage} loading={q.isFetchingNextPage} onMore={() => void q.fetchNextPage()} />
    </div>
  );
}

function CreatorTile({ creator }: { creator: SavedCreator }) {
  const t = useSavedTexts();
  const plural = useSavedPlural();
  const toggle = useFollowToggle();
  const following = creator.is_following !== false;
  const name = creator.display_name || creator.username;
  const onToggle = async () => {
    if (!(await toggle(creator.username, !following)))
      toast.error(following ? t('following.unfollowFailed', { name }) : t('following.followFailed', { name }));
  };
  return (
    <div data-creator-tile={creator.username} className="flex flex-col items-center gap-1 rounded-card border border-line p-3 text-center">
      <Avatar user={{ username: creator.username, profile_picture: allowedUserLink(creator.avatar_url ?? null) }} size="lg" />
      <Link to={`/u/${encodeURIComponent(creator.username)}`} className="font-medium">
        {name}
      </Link>
      {name !== creator.username && <span className="text-xs text-fg-secondary">@{creator.username}</span>}
      <span className="text-xs text-fg-secondary">{plural('following.games', creator.games_count ?? 0)}</span>
      <Button size="sm" variant={following ? 'secondary' : 'primary'} aria-pressed={following} onClick={() => void onToggle()}>
        {following ? t('following.following') : t('following.follow')}
      </Button>
    </div>
  );
}

function FollowingTab() {
  const t = useSavedTexts();
  const lang = useLanguage();
  const q = useFollowing();
  if (q.isError && !q.data) return <ErrorBlock onRetry={() => void q.refetch()} />;
  if (q.isPending) return <Rows n={4} />;
  if (q.data.creators.length === 0)
    return <EmptyState title={t('following.none')} action={{ label: t('following.find'), href: '/play' }} />;
  return (
    <div className="flex flex-col gap-6">
      <section>
        <h2 className="mb-2 font-semibold">
          {t('following.creators')} <span className="text-fg-secondary">{q.data.creators.length}</span>
        </h2>
        <div className="grid grid-cols-2 gap-3 sm:grid-cols-3 lg:grid-cols-5">
          {q.data.creators.map((c) => (
            <CreatorTile key={c.username} creator={c} />
          ))}
        </div>
      </section>
      <section data-new-from-following>
        <h2 className="font-semibold">{t('following.new')}</h2>
        <p className="mb-2 text-sm text-fg-secondary">{t('following.newBody')}</p>
        {q.data.new_games.length === 0 ? (
          <p className="text-sm text-fg-secondary">{t('following.nothingNew')}</p>
        ) : (
          <div className="grid grid-cols-2 gap-3 sm:grid-cols-4">
            {q.data.new_games.map((g) => (
              <Link key={g.id} to={playAddress(g)} className="flex flex-col gap-1 rounded-card border border-line p-2">
                <Thumb src={g.poster_url ?? g.cover_url} />
                <span className="truncate font-medium">{g.name}</span>
                <span className="text-xs text-fg-secondary">
                  @{g.user} · {relativeTime(g.published_at, lang)}
                </span>
              </Link>
            ))}
          </div>
        )}
      </section>
    </div>
  );
}

/** Beside the recent and favourite lists on wide screens: what the followed creators put out lately. */
function FollowingAside({ onSeeAll }: { onSeeAll: () => void }) {
  const t = useSavedTexts();
  const plural = useSavedPlural();
  const lang = useLanguage();
  const q = useFollowing();
  if (q.isError || q.isPending) return null;
  const { creators, new_games: games } = q.data;
  return (
    <aside className="w-80 shrink-0" data-following-aside>
      <h2 className="font-semibold">{t('following.new')}</h2>
      {creators.length === 0 ? (
        <EmptyState variant="inline" body={t('aside.invite')} action={{ label: t('aside.find'), href: '/play' }} />
      ) : (
        <>
          <ul className="mt-2 flex flex-col gap-2">
            {games.slice(0, 5).map((g) => (
              <li key={g.id}>
                <Link to={playAddress(g)} className="flex items-center gap-2">
                  <Thumb src={g.poster_url ?? g.cover_url} />
                  <span className="min-w-0">
                    <span className="block truncate font-medium">{g.name}</span>
                    <span className="block text-xs text-fg-secondary">
                      @{g.user} · {relativeTime(g.published_at, lang)}
                    </span>
                  </span>
                </Link>
              </li>
            ))}
          </ul>
          <div className="mt-3 flex items-center gap-2">
            <span className="flex -space-x-2">
              {creators.slice(0, 6).map((c) => (
                <Avatar
                  key={c.username}
                  user={{ username: c.username, profile_picture: allowedUserLink(c.avatar_url ?? null) }}
                  size="xs"
                />
              ))}
            </span>
            <span className="text-sm text-fg-secondary">{plural('aside.creators', creators.length)}</span>
            <Button size="sm" variant="ghost" onClick={onSeeAll}>
              {t('aside.seeAll')}
            </Button>
          </div>
        </>
      )}
    </aside>
  );
}
