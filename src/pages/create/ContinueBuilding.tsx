// "Continue building": runs in progress and games edited this week.
import { useLanguagePrefix } from '../../lib/i18n/localRedirect';
import { Button, SkeletonBlock } from '../../components/kit';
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
      <p className="text-sm text-fg-secondary">{t('continue.subtitle')}</p>
      <ul className="flex flex-col gap-2">
        {loading
          ? Array.from({ length: 3 }, (_, i) => (
              <li key={i}>
                <SkeletonBlock height="3rem" />
              </li>
            ))
          : games.map((g) => {
              const action = rowAction(g, planIds?.get(g.id) ?? null);
              return (
                <li key={g.id} className="flex items-center gap-3 rounded-lg border border-border p-2" data-run-state={g.run_state}>
                  <span className="min-w-0 flex-1 truncate">{g.name || t('continue.untitled')}</span>
                  <Button href={prefix + action.href} variant={action.urgent ? 'primary' : 'outline'} size="sm">
                    {action.label === 'approvePlan' ? (
                      <>
                        <span className="hidden sm:inline">{t('row.approvePlan')}</span>
                        <span className="sm:hidden">{t('row.approve')}</span>
                      </>
                    ) : (
                      t(`row.${action.label}`)
                    )}
                  </Button>
                </li>
              );
            })}
      </ul>
    </section>
  );
}
