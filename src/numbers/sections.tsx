// Sections shared by the numbers pages: the period switcher, players over time, how we
// count, and the first-player steps.
import { useMemo } from 'react';
import { SegmentedTabs, useFormat } from '../components/kit';
import { StackedColumns } from './StackedColumns';
import { dayTime, num, PERIODS, type DayRow, type Period } from './rules';
import { useNumbersText, type NumbersTextKey } from './texts';

export function PeriodSwitch({ value, onChange }: { value: Period; onChange: (p: Period) => void }) {
  const t = useNumbersText();
  return (
    <SegmentedTabs
      label={t('period.label')}
      value={value}
      onChange={(v) => onChange(v as Period)}
      tabs={PERIODS.map((p) => ({ value: p, label: t(`period.${p}` as NumbersTextKey) }))}
    />
  );
}

export function PlayersOverTime({ daily }: { daily: readonly DayRow[] }) {
  const t = useNumbersText();
  const f = useFormat();
  const labels = useMemo(
    () => daily.map((d) => f.date(dayTime(d.day), { month: 'short', day: 'numeric', timeZone: 'UTC' }) ?? d.day),
    [daily, f],
  );
  const series = useMemo(
    () => [
      { key: 'new', label: t('over.new'), values: daily.map((d) => d.new_players), className: 'text-indigo-500' },
      { key: 'back', label: t('over.back'), values: daily.map((d) => d.returning_players), className: 'text-emerald-500' },
    ],
    [daily, t],
  );
  let best = -1;
  daily.forEach((d, i) => {
    if (num(d.players) > 0 && (best < 0 || num(d.players) >= num(daily[best].players))) best = i;
  });
  return (
    <section className="flex flex-col gap-2" data-testid="players-over-time">
      <h3 className="text-base font-semibold">{t('over.title')}</h3>
      <div className="flex gap-3 text-xs text-neutral-600">
        <span className="flex items-center gap-1">
          <span className="inline-block h-2 w-2 rounded-sm bg-indigo-500" /> {t('over.new')}
        </span>
        <span className="flex items-center gap-1">
          <span className="inline-block h-2 w-2 rounded-sm bg-emerald-500" /> {t('over.back')}
        </span>
      </div>
      <StackedColumns
        title={t('over.title')}
        labels={labels}
        series={series}
        callout={best >= 0 ? { index: best, text: f.count(daily[best].players) } : null}
        tooltip={(i) => {
          const d = daily[i];
          return (
            <dl className="grid grid-cols-[auto_auto] gap-x-3">
              <dt className="col-span-2 font-medium">{f.date(dayTime(d.day), { dateStyle: 'long', timeZone: 'UTC' })}</dt>
              <dt>{t('tile.players')}</dt>
              <dd>{f.count(num(d.players))}</dd>
              <dt>{t('over.new')}</dt>
              <dd>{f.count(num(d.new_players))}</dd>
              <dt>{t('over.back')}</dt>
              <dd>{f.count(num(d.returning_players))}</dd>
              <dt>{t('over.playTime')}</dt>
              <dd>{f.duration(num(d.play_seconds))}</dd>
            </dl>
          );
        }}
      />
    </section>
  );
}

const COUNT_ROWS: [NumbersTextKey, NumbersTextKey][] = [
  ['count.player', 'count.playerBody'],
  ['count.engaged', 'count.engagedBody'],
  ['count.time', 'count.timeBody'],
  ['count.back', 'count.backBody'],
  ['count.peak', 'count.peakBody'],
  ['count.small', 'count.smallBody'],
  ['count.days', 'count.daysBody'],
  ['count.privacy', 'count.privacyBody'],
];

export function HowWeCount() {
  const t = useNumbersText();
  return (
    <section className="flex flex-col gap-2" data-testid="how-we-count">
      <h3 className="text-base font-semibold">{t('count.title')}</h3>
      <dl className="grid gap-2 text-sm sm:grid-cols-2">
        {COUNT_ROWS.map(([term, body]) => (
          <div key={term}>
            <dt className="font-medium">{t(term)}</dt>
            <dd className="text-neutral-600">{t(body)}</dd>
          </div>
        ))}
      </dl>
    </section>
  );
}

export function FirstPlayerSteps({ onOpenStudio }: { onOpenStudio?: () => void }) {
  const t = useNumbersText();
  const steps: [NumbersTextKey, NumbersTextKey][] = [
    ['steps.live', 'steps.liveBody'],
    ['steps.copy', 'steps.copyBody'],
    ['steps.post', 'steps.postBody'],
  ];
  return (
    <ol className="flex flex-col gap-3" data-testid="first-player-steps">
      {steps.map(([title, body], i) => (
        <li key={title} className="rounded-lg border border-neutral-200 p-3">
          <p className="font-medium">
            {i + 1}. {t(title)}
          </p>
          <p className="text-sm text-neutral-600">{t(body)}</p>
          {i === 0 && onOpenStudio ? (
            <button type="button" className="mt-1 text-sm underline" onClick={onOpenStudio}>
              {t('steps.openStudio')}
            </button>
          ) : null}
        </li>
      ))}
    </ol>
  );
}
