// Ask: a question box whose answers stream in. Model text renders as plain paragraphs
// (never as markup); its charts are drawn from their numbers.
import { useState, type FormEvent } from 'react';
import { Button } from '../components/kit';
import { answerParagraphs, chartTop, num } from './rules';
import { useNumbersText, type NumbersText } from './texts';
import { useAsk, type AskChart } from './useAsk';
import type { AskAvailability } from './numbersApi';

const MAX_BARS = 12;

function valueText(v: number, kind: string | undefined): string {
  if (kind !== 'bar' && v > 999) return v < 10_000 ? `${(v / 1000).toFixed(1)}k` : `${Math.round(v / 1000)}k`;
  return Number.isInteger(v) ? String(v) : v.toFixed(1);
}

export function AnswerChart({ chart, t }: { chart: AskChart; t: NumbersText }) {
  const points = (Array.isArray(chart.points) ? chart.points : []).slice(0, MAX_BARS);
  const title = typeof chart.title === 'string' ? chart.title : '';
  if (points.length === 0) return <p className="text-sm text-neutral-500">{t('ask.empty', { title })}</p>;
  const top = chartTop(points.map((p) => p.value));
  return (
    <figure className="flex flex-col gap-1" data-testid="answer-chart">
      <figcaption className="text-sm font-medium">{title}</figcaption>
      {points.map((p, i) => {
        const v = Math.max(0, num(p.value));
        return (
          <div key={i} className="flex items-center gap-2 text-xs">
            <span className="w-16 shrink-0 truncate text-neutral-600">{String(p.label ?? '')}</span>
            <span className="h-3 rounded bg-indigo-500" style={{ width: `${(v / top) * 70}%`, minWidth: 2 }} />
            <span className="tabular-nums">{valueText(v, chart.kind)}</span>
          </div>
        );
      })}
    </figure>
  );
}

export function AskBox({ gameId, gameName, availability }: { gameId: number; gameName: string; availability: AskAvailability }) {
  const t = useNumbersText();
  const { messages, busy, error, ask, stop, dismissError } = useAsk(gameId);
  const [draft, setDraft] = useState('');
  if (availability === 'hidden') return null;

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (busy || !draft.trim()) return;
    void ask(draft);
    setDraft('');
  };

  return (
    <section id="ask" className="flex flex-col gap-3 rounded-xl border border-neutral-200 p-4" data-testid="numbers-ask">
      <h3 className="text-base font-semibold">{t('ask.title')}</h3>
      {availability === 'closed' ? (
        <p className="text-sm text-neutral-600">{t('ask.closed', { game: gameName })}</p>
      ) : (
        <>
          <ol className="flex flex-col gap-3" aria-live="polite">
            {messages.map((m, i) => (
              <li
                key={i}
                data-role={m.role}
                className={m.role === 'user' ? 'self-end rounded-lg bg-neutral-100 px-3 py-2 text-sm' : 'flex flex-col gap-2 text-sm'}
              >
                {m.role === 'user'
                  ? m.content
                  : answerParagraphs(m.content).map((p, k) => (
                      <p key={k} className="whitespace-pre-line">
                        {p}
                      </p>
                    ))}
                {m.charts.map((c, k) => (
                  <AnswerChart key={k} chart={c} t={t} />
                ))}
              </li>
            ))}
          </ol>
          {error ? (
            <div role="alert" className="flex items-center justify-between gap-2 rounded-md bg-red-50 px-3 py-2 text-sm text-red-800">
              <span>
                {error.status === 429 ? t('ask.busy') : t('ask.failed')}
                {error.ref ? ` ${t('ask.ref', { ref: error.ref })}` : ''}
              </span>
              <button type="button" className="underline" onClick={dismissError}>
                {t('ask.dismiss')}
              </button>
            </div>
          ) : null}
          <form className="flex gap-2" onSubmit={submit}>
            <input
              className="min-w-0 flex-1 rounded-md border border-neutral-300 px-3 py-2 text-sm"
              value={draft}
              onChange={(e) => setDraft(e.target.value)}
              placeholder={t('ask.placeholder')}
              aria-label={t('ask.placeholder')}
            />
            {busy ? (
              <Button type="button" variant="secondary" onClick={stop}>
                {t('ask.stop')}
              </Button>
            ) : (
              <Button type="submit" disabled={!draft.trim()}>
                {t('ask.send')}
              </Button>
            )}
          </form>
        </>
      )}
    </section>
  );
}
