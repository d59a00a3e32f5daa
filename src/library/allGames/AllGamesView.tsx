// /my-games/all: every game of the user with a status filter.
import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Button, Link } from '../../components/kit';
import { FullPageSpinner, PageTitle } from '../../components/pageFrame';
import { GameCard } from './GameCard';
import { Layout } from './Layout';
import { fetchGames, filterGames, STATUS_FILTERS, type StatusFilter } from './records';
import { useAllGamesTexts } from './texts';

export function AllGamesView() {
  const t = useAllGamesTexts();
  const [filter, setFilter] = useState<StatusFilter>('all');
  const q = useQuery({ queryKey: ['games'], queryFn: fetchGames });
  const shown = filterGames(q.data ?? [], filter);
  return (
    <Layout showFooter={false}>
      <PageTitle title={t('allGames.metaTitle')} />
      <div className="mx-auto flex max-w-7xl flex-col gap-4 p-4 md:p-6" data-all-games>
        <Link to="/create" className="text-sm">
          ← {t('allGames.back')}
        </Link>
        <div>
          <h1 className="text-h1-sm font-semibold">{t('allGames.title')}</h1>
          <p className="text-fg-secondary">{t('allGames.count', { count: q.isPending ? 0 : shown.length })}</p>
        </div>
        <div className="flex gap-2">
          {STATUS_FILTERS.map((f) => (
            <Button
              key={f}
              size="sm"
              variant={f === filter ? 'primary' : 'secondary'}
              aria-pressed={f === filter}
              onClick={() => setFilter(f)}
            >
              {t(`allGames.filter.${f}`)}
            </Button>
          ))}
        </div>
        {q.isPending ? (
          <FullPageSpinner />
        ) : shown.length === 0 ? (
          <p className="py-10 text-center text-fg-secondary">{t('allGames.none')}</p>
        ) : (
          <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-3 xl:grid-cols-4">
            {shown.map((g) => (
              <GameCard key={g.id} game={g} />
            ))}
          </div>
        )}
      </div>
    </Layout>
  );
}
