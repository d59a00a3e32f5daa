// A game's numbers in the studio's manage pane: Summary, Players, Play and Health, each
// under a period switcher. The period chosen is kept per game while the page lives.
import { useState } from 'react';
import { Button, useFormat } from '../components/kit';
import { useGameOverview } from '../games/useGames';
import { AskBox } from './AskBox';
import { HeadlineTiles, headlineTiles } from './NumberTiles';
import { useAskAvailability, useGameNumbers, type GameNumbers } from './numbersApi';
import {
  defaultPeriod,
  hasPlayers,
  msParts,
  num,
  readThresholds,
  returnFigure,
  shareOrStory,
  sourceName,
  type Period,
  type ReturnKey,
} from './rules';
import { FirstPlayerSteps, HowWeCount, PeriodSwitch, PlayersOverTime } from './sections';
import { useNumbersText, type NumbersText, type NumbersTextKey } from './texts';

export interface GameNumbersPageProps {
  gameId: number;
  section: string;
  go: (section: string, hash?: string) => void;
  fillPrompt?: (prompt: string, insightId?: string) => void;
}

const chosenPeriods = new Map<number, Period>();

function statusOf(e: unknown): number | undefined {
  const s = (e as { response?: { status?: number } } | null)?.response?.status;
  return typeof s === 'number' ? s : undefined;
}

function Sources({ data }: { data: GameNumbers }) {
  const t = useNumbersText();
  const f = useFormat();
  const rows = (data.sources ?? []).filter((s) => num(s.players) > 0).slice(0, 8);
  const total = rows.reduce((a, s) => a + num(s.players), 0);
  const min = readThresholds(data.thresholds).percent_min;
  const name = (key: string, label?: string) => {
    const n = sourceName(key, label);
    return 'text' in n ? n.text : t(n.key as NumbersTextKey, n.vars);
  };
  return (
    <section className="flex flex-col gap-2" data-testid="numbers-sources">
      <h3 className="text-base font-semibold">{t('sources.title')}</h3>
      {rows.length === 0 ? (
        <p className="text-sm text-neutral-600">{t('sources.none')}</p>
      ) : (
        <ul className="flex flex-col gap-1 text-sm">
          {rows.map((s) => {
            const share = shareOrStory(s.players, total, min);
            return (
              <li key={s.key} className="flex justify-between gap-2">
                <span>{name(s.key, s.label)}</span>
                <span className="tabular-nums">
                  {f.count(num(s.players))}
                  {share.kind === 'share' ? ` · ${f.percent(share.fraction)}` : ''}
                </span>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

const WAIT: Record<ReturnKey, NumbersTextKey> = { d1: 'back.waitD1', d7: 'back.waitD7', d30: 'back.waitD30' };

function Returns({ data, t }: { data: GameNumbers; t: NumbersText }) {
  const f = useFormat();
  const thresholds = readThresholds(data.thresholds);
  return (
    <section className="flex flex-col gap-2" data-testid="numbers-returns">
      <h3 className="text-base font-semibold">{t('back.title')}</h3>
      <div className="grid grid-cols-3 gap-3">
        {(['d1', 'd7', 'd30'] as const).map((k) => {
          const r = returnFigure(data.retention, k, thresholds);
          return (
            <div key={k} className="rounded-lg border border-neutral-200 p-3 text-sm" data-testid={`return-${k}`}>
              <p className="text-neutral-600">{t(`back.${k}` as NumbersTextKey)}</p>
              {r.kind === 'rate' ? (
                <p className="text-xl font-semibold">{f.percent(r.fraction)}</p>
              ) : r.kind === 'waiting' ? (
                <p>{t(WAIT[k])}</p>
              ) : (
                <>
                  <p className="text-xl font-semibold">{t('back.story', { part: f.count(r.back), total: f.count(r.cohort) })}</p>
                  <p className="text-xs text-neutral-600">{t('back.more', { value: f.count(r.more), threshold: f.count(r.need) })}</p>
                </>
              )}
            </div>
          );
        })}
      </div>
    </section>
  );
}

function Health({ data, t }: { data: GameNumbers; t: NumbersText }) {
  const f = useFormat();
  const h = data.health ?? {};
  const min = readThresholds(data.thresholds).percent_min;
  const errors = shareOrStory(h.error_sessions, h.reported_sessions, min, h.error_share);
  const quick = shareOrStory(h.quick_quits, h.opens, min, h.quick_quit_share);
  const ms = (v: unknown) => {
    const p = msParts(v);
    return t(p.key, { value: new Intl.NumberFormat(f.language, { maximumFractionDigits: 1 }).format(p.value) });
  };
  const shareText = (s: ReturnType<typeof shareOrStory>) =>
    s.kind === 'share'
      ? f.percent(s.fraction)
      : s.kind === 'story'
        ? t('back.story', { part: f.count(s.part), total: f.count(s.total) })
        : '–';
  const tiles: [string, string, string][] = [
    [t('health.errors'), shareText(errors), t('health.ofSessions', { value: f.count(num(h.reported_sessions)) })],
    [t('health.load'), ms(h.load_ms_p50), t('health.loadFoot', { value: ms(h.load_ms_p90) })],
    [t('health.quick'), shareText(quick), t('health.quickFoot', { value: f.count(num(h.opens)) })],
  ];
  return (
    <section className="flex flex-col gap-2" data-testid="numbers-health">
      <h3 className="text-base font-semibold">{t('health.title')}</h3>
      <div className="grid grid-cols-3 gap-3">
        {tiles.map(([label, value, foot]) => (
          <div key={label} className="rounded-lg border border-neutral-200 p-3 text-sm">
            <p className="text-neutral-600">{label}</p>
            <p className="text-xl font-semibold">{value}</p>
            <p className="text-xs text-neutral-600">{foot}</p>
          </div>
        ))}
      </div>
    </section>
  );
}

/** Without level data: the offer to add tracking, which fills the composer and leaves the sending to the creator. */
function Levels({ t, fillPrompt }: { t: NumbersText; fillPrompt?: (prompt: string) => void }) {
  return (
    <section className="flex flex-col items-start gap-1" data-testid="numbers-levels">
      <h3 className="text-base font-semibold">{t('levels.none')}</h3>
      <p className="text-sm text-neutral-600">{t('levels.noneBody')}</p>
      {fillPrompt ? (
        <Button size="sm" variant="secondary" onClick={() => fillPrompt(t('levels.prompt'))}>
          {t('levels.add')}
        </Button>
      ) : null}
    </section>
  );
}

function Play({ data, t }: { data: GameNumbers; t: NumbersText }) {
  const f = useFormat();
  const s = (data.sessions ?? {}) as { count?: number; median_seconds?: number };
  return (
    <section className="flex flex-col gap-1" data-testid="numbers-play">
      <h3 className="text-base font-semibold">{t('play.title')}</h3>
      {num(s.count) === 0 ? (
        <p className="text-sm text-neutral-600">{t('play.none')}</p>
      ) : (
        <p className="text-sm">
          {t('play.sessions', { value: f.count(num(s.count)) })} · {t('play.median', { median: f.duration(num(s.median_seconds)) })}
        </p>
      )}
    </section>
  );
}

export function GameNumbersPage({ gameId, section, go, fillPrompt }: GameNumbersPageProps) {
  const t = useNumbersText();
  const f = useFormat();
  const overview = useGameOverview(gameId);
  const game = overview.data?.game as { name?: string; published_at?: string | null } | undefined;
  const [period, setPeriodState] = useState<Period>(() => chosenPeriods.get(gameId) ?? defaultPeriod(game?.published_at));
  const setPeriod = (p: Period) => {
    chosenPeriods.set(gameId, p);
    setPeriodState(p);
  };
  const numbers = useGameNumbers(gameId, period);
  const ask = useAskAvailability(gameId);
  const overviewStatus = statusOf(overview.error);

  if (overviewStatus === 404 || overviewStatus === 403) return <p data-testid="numbers-state">{t('state.notFound')}</p>;
  if (overview.isError || numbers.isError)
    return (
      <div className="flex flex-col items-start gap-2" data-testid="numbers-state">
        <p>{t('state.failed')}</p>
        <Button variant="secondary" onClick={() => void Promise.all([overview.refetch(), numbers.refetch()])}>
          {t('state.retry')}
        </Button>
      </div>
    );
  if (!numbers.data || !overview.data)
    return <div className="h-64 animate-pulse rounded-xl bg-neutral-100" data-testid="numbers-loading" />;

  const data = numbers.data;
  const daily = data.daily ?? [];
  if (!hasPlayers(data))
    return (
      <div className="flex flex-col gap-3" data-testid="numbers-empty">
        <h3 className="text-lg font-semibold">{t('state.noPlayers')}</h3>
        <p className="text-sm text-neutral-600">{t('state.noPlayersBody')}</p>
        <FirstPlayerSteps onOpenStudio={() => go('who')} />
      </div>
    );

  const peakAt = data.headline?.peak_concurrent?.at;
  const peakLine = peakAt ? t('tile.peakOn', { day: f.date(peakAt, { month: 'short', day: 'numeric' }) ?? '' }) : undefined;
  return (
    <div className={`flex flex-col gap-6 ${numbers.isPlaceholderData ? 'opacity-70' : ''}`} data-testid="game-numbers" data-period={period}>
      <PeriodSwitch value={period} onChange={setPeriod} />
      {section === 'numbers' ? (
        <>
          <HeadlineTiles tiles={headlineTiles(data.headline, daily, t, f, peakLine)} />
          <PlayersOverTime daily={daily} />
          <AskBox gameId={gameId} gameName={game?.name ?? ''} availability={ask} />
          <HowWeCount />
        </>
      ) : section === 'numbers-players' ? (
        <>
          <PlayersOverTime daily={daily} />
          <Sources data={data} />
          <Returns data={data} t={t} />
        </>
      ) : section === 'numbers-play' ? (
        <>
          <Play data={data} t={t} />
          {(data as { levels?: unknown }).levels ? null : <Levels t={t} fillPrompt={fillPrompt} />}
        </>
      ) : (
        <Health data={data} t={t} />
      )}
    </div>
  );
}

export default GameNumbersPage;
