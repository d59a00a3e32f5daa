// "Your numbers": every game of the account at once. The period lives in the address
// (replaced, not pushed, so Back leaves the page).
import { useDeferredValue, useMemo } from 'react';
import { useNavigate, useSearchParams } from 'react-router-dom';
import { Button, Sparkline, useFormat } from '../components/kit';
import { PageTitle } from '../components/pageFrame';
import { HeadlineTiles, headlineTiles } from './NumberTiles';
import { useAccountNumbers, type AccountGame, type AccountNumbers } from './numbersApi';
import { dayTime, isPeriod, num, type Period } from './rules';
import { HowWeCount, PeriodSwitch } from './sections';
import { StackedColumns, type Series } from './StackedColumns';
import { useNumbersText } from './texts';

const COLOURS = ['text-indigo-500', 'text-emerald-500', 'text-amber-500', 'text-sky-500', 'text-rose-500'];
const MUTED = 'text-neutral-300';
const TOP_SERIES = 5;

/** The games as series by their players in the range, most first; colours by all-time players (ties by id). */
export function gameSeries(data: AccountNumbers, otherLabel: string): Series[] {
  const days = data.daily_by_game ?? [];
  const games = data.games ?? [];
  const ids = new Set<string>();
  for (const d of days) for (const id of Object.keys(d.games ?? {})) if (id !== 'other') ids.add(id);
  const totals = new Map([...ids].map((id) => [id, days.reduce((a, d) => a + Math.max(0, num(d.games?.[id])), 0)]));
  const byAllTime = [...games]
    .sort((a, b) => num(b.game.players_total) - num(a.game.players_total) || a.game.id - b.game.id)
    .map((g) => String(g.game.id));
  const colour = (id: string) => {
    const rank = byAllTime.indexOf(id);
    return rank >= 0 && rank < TOP_SERIES ? COLOURS[rank] : MUTED;
  };
  const name = (id: string) => games.find((g) => String(g.game.id) === id)?.game.name ?? id;
  const sorted = [...ids].sort((a, b) => (totals.get(b) ?? 0) - (totals.get(a) ?? 0) || Number(a) - Number(b));
  const series: Series[] = sorted.map((id) => ({
    key: id,
    label: name(id),
    values: days.map((d) => d.games?.[id]),
    className: colour(id),
  }));
  if (days.some((d) => num(d.games?.other) > 0))
    series.push({ key: 'other', label: otherLabel, values: days.map((d) => d.games?.other), className: MUTED });
  return series;
}

function GamesTable({ games }: { games: AccountGame[] }) {
  const t = useNumbersText();
  const f = useFormat();
  const navigate = useNavigate();
  const sorted = [...games].sort(
    (a, b) => Number(!!b.pinned) - Number(!!a.pinned) || num(b.players) - num(a.players) || num(b.play_seconds) - num(a.play_seconds),
  );
  return (
    <section className="flex flex-col gap-2" data-testid="account-games">
      <h2 className="text-lg font-semibold">{t('account.games')}</h2>
      <table className="w-full text-sm">
        <thead className="text-left text-neutral-500">
          <tr>
            <th>{t('account.game')}</th>
            <th>{t('tile.players')}</th>
            <th>{t('tile.playTime')}</th>
            <th>{t('tile.cameBack')}</th>
            <th>{t('tile.favorites')}</th>
            <th>{t('account.last28')}</th>
          </tr>
        </thead>
        <tbody>
          {sorted.map((g) => (
            <tr
              key={g.game.id}
              className="cursor-pointer border-t border-neutral-100 hover:bg-neutral-50"
              onClick={() => void navigate(`/studio/${g.game.id}?manage=numbers`)}
            >
              <td className="py-2 font-medium">{g.game.name}</td>
              <td className="tabular-nums">{f.count(num(g.players))}</td>
              <td className="tabular-nums">{num(g.play_seconds) > 0 ? f.duration(num(g.play_seconds)) : '–'}</td>
              <td className="tabular-nums">{f.count(num(g.came_back))}</td>
              <td className="tabular-nums">{f.count(num(g.favorites))}</td>
              <td className="w-32 text-indigo-500">
                <Sparkline values={g.sparkline ?? []} dot={false} className="block h-6 w-full" />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

function ByGame({ data }: { data: AccountNumbers }) {
  const t = useNumbersText();
  const f = useFormat();
  const days = useMemo(() => data.daily_by_game ?? [], [data]);
  const series = useMemo(() => gameSeries(data, t('account.otherGames')), [data, t]);
  const labels = useMemo(
    () => days.map((d) => f.date(dayTime(d.day), { month: 'short', day: 'numeric', timeZone: 'UTC' }) ?? d.day),
    [days, f],
  );
  return (
    <section className="flex flex-col gap-2" data-testid="account-by-game">
      <h2 className="text-lg font-semibold">{t('account.byGame')}</h2>
      <StackedColumns
        title={t('account.byGame')}
        labels={labels}
        series={series}
        tooltip={(i) => {
          const rows = [...series].reverse().filter((s) => num(s.values[i]) > 0);
          return (
            <div>
              <p className="font-medium">{f.date(dayTime(days[i]?.day), { dateStyle: 'long', timeZone: 'UTC' })}</p>
              {rows.length === 0 ? (
                <p>{t('account.nobody')}</p>
              ) : (
                rows.map((s) => <p key={s.key}>{`${s.label}: ${f.count(num(s.values[i]))}`}</p>)
              )}
            </div>
          );
        }}
      />
    </section>
  );
}

export function AccountNumbersPage() {
  const t = useNumbersText();
  const f = useFormat();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const asked = params.get('period');
  const period: Period = isPeriod(asked) ? asked : '28d';
  const numbers = useAccountNumbers(period);
  const setPeriod = (p: Period) =>
    setParams((prev) => ({ ...Object.fromEntries(prev), period: p }), { replace: true, preventScrollReset: true });
  // A new period's figures render in slices that yield to input, so a year of many games never holds the page.
  const data = useDeferredValue(numbers.data);
  const playingNow = num(data?.headline?.playing_now);
  const totalsDaily = (data?.daily_by_game ?? []).map((d) => ({
    day: d.day,
    players: Object.values(d.games ?? {}).reduce<number>((a, v) => a + Math.max(0, num(v)), 0),
  }));

  return (
    <div className="mx-auto flex w-full max-w-[1120px] flex-col gap-6 p-6" data-testid="account-numbers">
      <PageTitle title={t('account.title')} />
      <header className="flex flex-wrap items-baseline gap-3">
        <h1 className="text-2xl font-semibold">{t('account.title')}</h1>
        {playingNow > 0 ? (
          <span className="text-sm text-emerald-700">{t('account.playingNow', { value: f.count(playingNow) })}</span>
        ) : null}
      </header>
      {numbers.isError && !data ? (
        <div className="flex flex-col items-start gap-2">
          <p>{t('state.failed')}</p>
          <Button variant="secondary" onClick={() => void numbers.refetch()}>
            {t('state.retry')}
          </Button>
        </div>
      ) : !data ? (
        <div className="h-64 animate-pulse rounded-xl bg-neutral-100" />
      ) : (data.games ?? []).length === 0 ? (
        <div className="flex flex-col items-start gap-2" data-testid="account-empty">
          <h2 className="text-lg font-semibold">{t('account.noGames')}</h2>
          <p className="text-sm text-neutral-600">{t('account.noGamesBody')}</p>
          <Button onClick={() => void navigate('/create?new=1')}>{t('account.make')}</Button>
        </div>
      ) : (
        <div className={`flex flex-col gap-6 ${numbers.isPlaceholderData ? 'opacity-70' : ''}`}>
          <PeriodSwitch value={period} onChange={setPeriod} />
          <HeadlineTiles
            tiles={headlineTiles(data.headline, totalsDaily, t, f).map((s) => (s.key === 'players' ? s : { ...s, chart: undefined }))}
          />
          <ByGame data={data} />
          <GamesTable games={data.games ?? []} />
          <HowWeCount />
        </div>
      )}
    </div>
  );
}

export default AccountNumbersPage;
