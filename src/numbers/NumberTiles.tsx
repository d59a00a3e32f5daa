// The headline numbers as six tiles, each with its change on the previous period and a
// small chart of its days.
import type { ReactNode } from 'react';
import { MiniBars, Sparkline, StatTile, useFormat, type Format } from '../components/kit';
import type { Headline, Metric } from './numbersApi';
import { num, shareOrStory, type DayRow } from './rules';
import { useNumbersText, type NumbersText } from './texts';

// Durations below this say more about a quiet period than about a change.
const DURATION_BASE_S = 20;

function ChangeLine({ metric, duration, t, f }: { metric?: Metric; duration: boolean; t: NumbersText; f: Format }) {
  if (!metric) return null;
  const previous = metric.previous;
  if (typeof previous !== 'number' || !Number.isFinite(previous) || (duration && previous < DURATION_BASE_S)) return null;
  const change = f.change(metric.value, previous);
  const typical = metric.typical === 'above' ? t('typical.above') : metric.typical === 'below' ? t('typical.below') : null;
  const sr =
    !change || change.direction === 'flat'
      ? t('change.same')
      : change.direction === 'up'
        ? t('change.up', { change: change.text })
        : t('change.down', { change: change.text });
  return (
    <span className="flex items-center gap-2 text-xs">
      <span aria-hidden>
        {!change || change.direction === 'flat' ? t('change.none') : `${change.direction === 'up' ? '↑' : '↓'} ${change.text}`}
      </span>
      <span className="sr-only">{sr}</span>
      {typical ? <span className="rounded-full bg-neutral-100 px-2">{typical}</span> : null}
    </span>
  );
}

export interface TileSpec {
  key: string;
  label: string;
  metric?: Metric;
  duration?: boolean;
  foot?: ReactNode;
  chart?: ReactNode;
}

export function NumberTile({ spec, t, f }: { spec: TileSpec; t: NumbersText; f: Format }) {
  const value = spec.metric?.value;
  return (
    <div data-testid={`tile-${spec.key}`}>
      <StatTile
        label={spec.label}
        value={typeof value === 'number' && Number.isFinite(value) ? (spec.duration ? f.duration(value) : f.count(value)) : undefined}
        delta={<ChangeLine metric={spec.metric} duration={!!spec.duration} t={t} f={f} />}
        foot={spec.foot}
        chart={spec.chart}
      />
    </div>
  );
}

const series = (daily: readonly DayRow[], pick: (d: DayRow) => number) => daily.map((d) => Math.max(0, pick(d)));

export function headlineTiles(
  headline: Headline | undefined,
  daily: readonly DayRow[],
  t: NumbersText,
  f: Format,
  peakLine?: string,
): TileSpec[] {
  const h = headline ?? {};
  const charts = daily.length >= 2;
  const players = series(daily, (d) => num(d.players));
  const engaged = num(h.engaged_players?.value);
  const back = shareOrStory(h.came_back?.value, h.players?.value);
  return [
    {
      key: 'players',
      label: t('tile.players'),
      metric: h.players,
      foot: engaged > 0 ? t('tile.engaged', { value: f.count(engaged) }) : undefined,
      chart: charts ? <Sparkline values={players} label={t('chart.playersPerDay')} /> : undefined,
    },
    {
      key: 'play-time',
      label: t('tile.playTime'),
      metric: h.play_seconds,
      duration: true,
      chart: charts ? <Sparkline values={series(daily, (d) => num(d.play_seconds))} label={t('chart.playTimePerDay')} /> : undefined,
    },
    {
      key: 'per-player',
      label: t('tile.perPlayer'),
      metric: h.seconds_per_player,
      duration: true,
      chart: charts ? (
        <Sparkline
          values={series(daily, (d) => (num(d.players) > 0 ? num(d.play_seconds) / num(d.players) : 0))}
          label={t('chart.perPlayerPerDay')}
        />
      ) : undefined,
    },
    {
      key: 'came-back',
      label: t('tile.cameBack'),
      metric: h.came_back,
      foot:
        back.kind === 'share'
          ? t('tile.share', { share: f.percent(back.fraction) })
          : back.kind === 'story'
            ? t('tile.story', { part: f.count(back.part), total: f.count(back.total) })
            : undefined,
      chart: charts ? (
        <MiniBars values={series(daily, (d) => num(d.returning_players))} highlight="max" label={t('chart.returningPerDay')} />
      ) : undefined,
    },
    {
      key: 'peak',
      label: t('tile.peak'),
      metric: h.peak_concurrent,
      foot: peakLine,
      chart: charts ? <MiniBars values={series(daily, (d) => num(d.peak))} highlight="max" label={t('chart.peakPerDay')} /> : undefined,
    },
    {
      key: 'favorites',
      label: t('tile.favorites'),
      metric: h.favorites,
      chart: charts ? (
        <MiniBars values={series(daily, (d) => num(d.favorites))} highlight="max" label={t('chart.favoritesPerDay')} />
      ) : undefined,
    },
  ];
}

export function HeadlineTiles({ tiles }: { tiles: TileSpec[] }) {
  const t = useNumbersText();
  const f = useFormat();
  return (
    <div className="grid grid-cols-2 gap-3 lg:grid-cols-3" data-testid="headline-tiles">
      {tiles.map((s) => (
        <NumberTile key={s.key} spec={s} t={t} f={f} />
      ))}
    </div>
  );
}
