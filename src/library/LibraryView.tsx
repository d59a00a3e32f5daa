// The library: the user's games by filter and search, paged, as cards or rows.
import { useEffect, useMemo, useState } from 'react';
import { Navigate, useSearchParams } from 'react-router-dom';
import { useAuth } from '../auth/AuthProvider';
import { Button, EmptyState, ErrorBlock, Input, Link, PageHeader, PlusIcon, SkeletonBlock } from '../components/kit';
import { useMediaQuery } from '../components/kit';
import { readStored, writeStored } from './phoneView';
import { normaliseFilter } from '../games/rules';
import { useGameCounts, useGameList } from '../games/useGames';
import { LIST_FILTERS, type ListFilter } from '../games/types';
import { CreatorCard } from './CreatorCard';
import { GameActionsMenu } from './GameActionsMenu';
import { PlanCard, type PlanRow } from './PlanCard';
import { libraryIsEmpty, mergePages, type CreatorGame } from './rules';
import { useSavedTexts, type SavedTextKey } from './texts';
import { useNearEnd } from './useNearEnd';

function useDebounced(value: string, ms: number): string {
  const [out, setOut] = useState(value);
  useEffect(() => {
    const id = window.setTimeout(() => setOut(value), ms);
    return () => window.clearTimeout(id);
  }, [value, ms]);
  return out;
}

function FilterChips({
  filter,
  counts,
  onChange,
}: {
  filter: ListFilter;
  counts: Record<string, number>;
  onChange: (f: ListFilter) => void;
}) {
  const t = useSavedTexts();
  const shown = LIST_FILTERS.filter((f) => !(f === 'plans' || f === 'archived') || (counts[f] ?? 0) > 0 || f === filter);
  return (
    <div role="group" aria-label={t('library.filters')} className="flex flex-wrap gap-2">
      {shown.map((f) => (
        <Button key={f} size="sm" variant={f === filter ? 'primary' : 'secondary'} aria-pressed={f === filter} onClick={() => onChange(f)}>
          {t(`filter.${f}` as SavedTextKey)} {f in counts && <span className="tabular-nums opacity-70">{counts[f]}</span>}
        </Button>
      ))}
    </div>
  );
}

export function LibraryView() {
  const t = useSavedTexts();
  const { user } = useAuth();
  const [params, setParams] = useSearchParams();
  const filter = normaliseFilter(params.get('filter'));
  const [typed, setTyped] = useState('');
  const q = useDebounced(typed.trim(), 300);
  const wide = useMediaQuery('(min-width: 640px)');
  const [phoneView, setPhoneView] = useState(readStored);
  const counts = useGameCounts();
  const list = useGameList(filter, q);
  const rows = useMemo(() => mergePages(list.data?.pages ?? [], (r: { id: unknown }) => r.id), [list.data]);
  const plans = list.data?.pages[0]?.kind === 'plans';
  const sentinel = useNearEnd(() => void list.fetchNextPage(), list.hasNextPage && !list.isFetchingNextPage);

  if (libraryIsEmpty(counts.data, !!user?.organization)) return <Navigate to="/create" replace />;
  const setFilter = (f: ListFilter) =>
    setParams(
      (p) => {
        const next = new URLSearchParams(p);
        if (f === 'all') next.delete('filter');
        else next.set('filter', f);
        return next;
      },
      { replace: true },
    );
  const cards = wide || phoneView === 'cards';
  const countsRecord = { ...(counts.data ?? {}) } as Record<string, number>;
  const newTile = filter === 'all' && !q;

  return (
    <div data-library className="flex flex-col gap-4 p-4 md:p-6">
      <PageHeader title={t('library.title')} subtitle={t('library.subtitle')} />
      <FilterChips filter={filter} counts={countsRecord} onChange={setFilter} />
      <div className="flex items-center gap-2">
        <Input
          value={typed}
          onChange={(e) => setTyped(e.target.value)}
          placeholder={t('library.search')}
          aria-label={t('library.search')}
          className="max-w-sm"
        />
        {typed && (
          <Button size="sm" variant="ghost" onClick={() => setTyped('')}>
            {t('library.clearSearch')}
          </Button>
        )}
        {!wide && (
          <Button
            size="sm"
            variant="ghost"
            onClick={() => {
              const next = phoneView === 'cards' ? 'list' : 'cards';
              writeStored(next);
              setPhoneView(next);
            }}
          >
            {phoneView === 'cards' ? t('library.layoutList') : t('library.layoutCards')}
          </Button>
        )}
      </div>
      {filter === 'archived' && <p className="text-sm text-fg-secondary">{t('archivedNote')}</p>}
      {list.isError && !list.data ? (
        <ErrorBlock onRetry={() => void list.refetch()} />
      ) : list.isPending ? (
        <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-4">
          {[0, 1, 2, 3].map((i) => (
            <SkeletonBlock key={i} className="aspect-video" />
          ))}
        </div>
      ) : rows.length === 0 && !newTile ? (
        <LibraryEmpty filter={filter} q={q} onClear={() => setTyped('')} onAll={() => setFilter('all')} />
      ) : (
        <div
          data-library-list
          className={`${cards ? 'grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-4' : 'flex flex-col gap-2'} ${list.isPlaceholderData ? 'opacity-60' : ''}`}
        >
          {newTile && (
            <Link
              to="/create?new=1"
              className="flex flex-col justify-center gap-1 rounded-card border border-dashed border-line p-4"
              data-new-game-tile
            >
              <PlusIcon />
              <span className="font-medium">{t('library.newGameTitle')}</span>
              <span className="text-sm text-fg-secondary">{t('library.newGameBody')}</span>
            </Link>
          )}
          {plans
            ? (rows as unknown as PlanRow[]).map((p) => <PlanCard key={p.id} plan={p} />)
            : (rows as CreatorGame[]).map((g) => (
                <CreatorCard key={g.id} game={g} size={cards ? 'grid' : 'row'} menu={<GameActionsMenu game={g} />} />
              ))}
        </div>
      )}
      {list.hasNextPage && (
        <div ref={sentinel} className="flex justify-center">
          <Button variant="secondary" loading={list.isFetchingNextPage} onClick={() => void list.fetchNextPage()}>
            {t('library.showMore')}
          </Button>
        </div>
      )}
    </div>
  );
}

function LibraryEmpty({ filter, q, onClear, onAll }: { filter: ListFilter; q: string; onClear: () => void; onAll: () => void }) {
  const t = useSavedTexts();
  if (q)
    return (
      <EmptyState
        title={t('empty.search', { query: q })}
        body={t('empty.searchBody')}
        action={{ label: t('library.clearSearch'), onClick: onClear }}
      />
    );
  if (filter === 'all')
    return <EmptyState title={t('empty.all')} body={t('empty.allBody')} action={{ label: t('empty.start'), href: '/create?new=1' }} />;
  return <EmptyState title={t(`empty.${filter}` as SavedTextKey)} action={{ label: t('empty.seeAll'), onClick: onAll }} />;
}
