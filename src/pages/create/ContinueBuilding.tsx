// "Continue building": runs in progress and games edited this week.
import { Link } from 'react-router-dom';
import { useLanguagePrefix } from '../../app/guards';
import { rowAction } from '../../games/rules';
import type { GameRow } from '../../games/types';
import { useWorkshopTexts } from './createTexts';

export function ContinueBuilding({ games, loading, planIds }: { games: GameRow[]; loading: boolean; planIds?: Map<number, number> }) {
  const t = useWorkshopTexts();
  const prefix = useLanguagePrefix();
  if (!loading && games.length === 0) return null;
  return (
    <section className="flex flex-col gap-2" data-testid="continue-building">
      <h2 className="font-semibold">{t('continue.title')}</h2>
      <p className="text-sm text-neutral-500">{t('continue.subtitle')}</p>
      <ul className="flex flex-col gap-2">
        {loading
          ? Array.from({ length: 3 }, (_, i) => <li key={i} className="h-12 animate-pulse rounded-lg bg-neutral-200 dark:bg-neutral-800" />)
          : games.map((g) => {
              const action = rowAction(g, planIds?.get(g.id) ?? null);
              return (
                <li key={g.id} className="flex items-center gap-3 rounded-lg border border-neutral-200 p-2 dark:border-neutral-800" data-run-state={g.run_state}>
                  <span className="min-w-0 flex-1 truncate">{g.name || t('continue.untitled')}</span>
                  <Link
                    to={prefix + action.href}
                    className={
                      action.urgent
                        ? 'rounded-md bg-neutral-900 px-3 py-1 text-sm text-white dark:bg-white dark:text-neutral-900'
                        : 'rounded-md border border-neutral-300 px-3 py-1 text-sm dark:border-neutral-700'
                    }
                  >
                    {action.label === 'approvePlan' ? (
                      <>
                        <span className="hidden sm:inline">{t('row.approvePlan')}</span>
                        <span className="sm:hidden">{t('row.approve')}</span>
                      </>
                    ) : (
                      t(`row.${action.label}`)
                    )}
                  </Link>
                </li>
              );
            })}
      </ul>
    </section>
  );
}
