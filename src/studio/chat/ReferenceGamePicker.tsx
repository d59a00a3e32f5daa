// "Use my games": a sheet listing the user's other games that a prompt can borrow code or
// art from, with a search field; games already attached show as added.
import { useQuery } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAuth } from '../../auth/AuthProvider';
import { Sheet } from '../../components/kit/overlay/Sheet';
import {
  asReference,
  fetchOwnGames,
  MAX_REFERENCE_GAMES,
  gameLabel,
  referencePickerKey,
  matchesSearch,
  pickableGames,
  type PickerScope,
  type ReferenceGame,
} from './referenceGames';

const FRESH_MS = 60_000;

export interface ReferenceGamePickerProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  scope: PickerScope & { engineKind: string | null };
  attached: readonly ReferenceGame[];
  onPick(game: ReferenceGame): void;
}

const engineName = (kind: string | null | undefined) => (kind === 'godot' ? 'Godot' : 'Web');

export function ReferenceGamePicker({ open, onOpenChange, scope, attached, onPick }: ReferenceGamePickerProps) {
  const { t } = useTranslation('studio');
  const { api, user } = useAuth();
  const [query, setQuery] = useState('');
  const games = useQuery({
    queryKey: referencePickerKey(user?.id ?? null),
    queryFn: () => fetchOwnGames(api),
    staleTime: FRESH_MS,
    enabled: open,
  });
  const pickable = useMemo(() => pickableGames(games.data ?? [], scope), [games.data, scope]);
  const shown = useMemo(() => pickable.filter((g) => matchesSearch(gameLabel(g), query)), [pickable, query]);
  const added = new Set(attached.map((g) => g.id));
  // At the limit a further pick would be ignored, so no row offers one.
  const full = attached.length >= MAX_REFERENCE_GAMES;

  let body;
  if (games.isPending) {
    body = (
      <div aria-busy="true" aria-label={t('refGames.loading')} className="flex flex-col gap-2">
        {[0, 1, 2].map((i) => (
          <div key={i} className="h-12 animate-pulse rounded-lg bg-pill" />
        ))}
      </div>
    );
  } else if (games.isError) {
    body = (
      <div role="alert" className="flex flex-col items-center gap-2 py-6 text-sm">
        <p>{t('refGames.loadFailed')}</p>
        <button type="button" onClick={() => void games.refetch()} className="rounded-md border border-border px-3 py-1">
          {t('refGames.retry')}
        </button>
      </div>
    );
  } else if (!pickable.length) {
    body = (
      <div className="py-6 text-center text-sm" data-testid="ref-games-none">
        <p className="font-medium">{t('refGames.none')}</p>
        <p className="text-muted-foreground">{t('refGames.noneHint')}</p>
      </div>
    );
  } else if (!shown.length) {
    body = <p className="py-6 text-center text-sm text-muted-foreground">{t('refGames.noMatch')}</p>;
  } else {
    body = (
      <ul className="flex flex-col gap-1" data-testid="ref-games-list">
        {shown.map((g) => {
          const ref = asReference(g);
          const isAdded = added.has(g.id);
          return (
            <li key={g.id}>
              <button
                type="button"
                disabled={isAdded || full}
                onClick={() => (onPick(ref), onOpenChange(false))}
                className="flex w-full items-center gap-3 rounded-lg px-2 py-2 text-left text-sm hover:bg-pill disabled:opacity-60"
              >
                {ref.thumbnail ? (
                  <img src={ref.thumbnail} alt="" className="h-10 w-10 rounded object-cover" />
                ) : (
                  <span aria-hidden className="h-10 w-10 rounded bg-pill" />
                )}
                <span className="min-w-0 flex-1 truncate">{ref.name}</span>
                {(g.engine_kind ?? 'web') !== (scope.engineKind ?? 'web') && (
                  <span className="text-xs text-muted-foreground">{engineName(g.engine_kind)}</span>
                )}
                {isAdded && <span className="text-xs text-muted-foreground">{t('refGames.added')}</span>}
              </button>
            </li>
          );
        })}
      </ul>
    );
  }

  return (
    <Sheet
      open={open}
      onOpenChange={onOpenChange}
      title={t('refGames.title')}
      description={t('refGames.description')}
      closeLabel={t('refGames.close')}
      size="sm"
    >
      <input
        type="search"
        value={query}
        onChange={(e) => setQuery(e.target.value)}
        placeholder={t('refGames.search')}
        aria-label={t('refGames.search')}
        className="mb-3 w-full rounded-lg border border-border bg-transparent px-3 py-2 text-sm"
      />
      {body}
    </Sheet>
  );
}
