// The Overview place: how the game stands. A game nobody has played (and that is not
// public) gets the steps that put it in front of people; a live game its status, what
// needs the creator, this week's sentence and the headline tiles.
import { useEffect, useState } from 'react';
import { Button, Pill, useFormat } from '../components/kit';
import { useGameOverview } from '../games/useGames';
import { SITE_ORIGIN } from '../lib/config/buildSettings';
import { useStudioGame } from '../studio/StudioProvider';
import { HeadlineTiles, headlineTiles } from './NumberTiles';
import type { Headline } from './numbersApi';
import {
  failingChecks,
  finishSection,
  gameLink,
  isPublished,
  overviewState,
  storePath,
  type OverviewGame,
  type StoreFields,
} from './overviewRules';
import { weekSentence } from './rules';
import { counted, useNumbersText, type NumbersTextKey } from './texts';
import type { PlaceProps } from '../studio/layout/ManagePane';

const COPIED_MS = 2000;

/** Copies a text; a refused write is a failure, never shown as copied. */
async function copyText(text: string): Promise<boolean> {
  try {
    if (!navigator.clipboard?.writeText) return false;
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

function CopyLink({ href }: { href: string }) {
  const t = useNumbersText();
  const [state, setState] = useState<'idle' | 'copied' | 'failed'>('idle');
  useEffect(() => {
    if (state !== 'copied') return;
    const timer = setTimeout(() => setState('idle'), COPIED_MS);
    return () => clearTimeout(timer);
  }, [state]);
  return (
    <span className="flex items-center gap-2">
      <Button size="sm" variant="secondary" onClick={() => void copyText(href).then((ok) => setState(ok ? 'copied' : 'failed'))}>
        {state === 'copied' ? t('overview.copied') : t('overview.copy')}
      </Button>
      {state === 'failed' ? (
        <span role="alert" className="text-sm text-red-700">
          {t('overview.copyFailed')}
        </span>
      ) : null}
    </span>
  );
}

function StatusCard({ game, liveVersion }: { game: OverviewGame; liveVersion: unknown }) {
  const t = useNumbersText();
  const link = gameLink(game, SITE_ORIGIN);
  const store = storePath(game);
  const picture = game.poster_url || game.cover_url;
  return (
    <section className="flex gap-4 rounded-xl border border-neutral-200 p-4" data-testid="overview-status">
      {picture ? (
        <img src={picture} alt="" className="h-24 w-24 rounded-lg object-cover" />
      ) : (
        <div className="h-24 w-24 rounded-lg bg-neutral-100" />
      )}
      <div className="flex min-w-0 flex-col gap-2">
        <p className="text-lg font-semibold">{game.name}</p>
        <div className="flex flex-wrap gap-2">
          <Pill>{isPublished(game) ? t('overview.public') : t('overview.link')}</Pill>
          {typeof liveVersion === 'number' || typeof liveVersion === 'string' ? (
            <Pill>{t('overview.version', { version: String(liveVersion) })}</Pill>
          ) : null}
        </div>
        {link ? (
          <p className="truncate text-sm text-neutral-600" data-testid="overview-link">
            {link.shown}
          </p>
        ) : null}
        <div className="flex flex-wrap items-center gap-2">
          {link ? <CopyLink href={link.href} /> : null}
          {store ? (
            <a className="text-sm underline" href={store} target="_blank" rel="noopener noreferrer">
              {t('overview.store')}
            </a>
          ) : null}
        </div>
      </div>
    </section>
  );
}

function NewSteps({ fields, game, go }: { fields: StoreFields; game: OverviewGame; go: PlaceProps['go'] }) {
  const t = useNumbersText();
  const failing = failingChecks(fields);
  const whoText: NumbersTextKey =
    game.visibility === 'private' ? 'overview.whoPrivate' : isPublished(game) ? 'overview.whoPublic' : 'overview.whoNone';
  const whoDone = game.visibility === 'private' || isPublished(game);
  const steps: { title: NumbersTextKey; body: NumbersTextKey; done: boolean; action?: { label: NumbersTextKey; to: string } }[] = [
    { title: 'overview.build', body: 'overview.buildBody', done: !!fields.download_url },
    {
      title: 'overview.poster',
      body: 'overview.posterBody',
      done: !failing.includes('poster'),
      action: { label: 'overview.addOne', to: 'media' },
    },
    {
      title: 'overview.say',
      body: 'overview.sayBody',
      done: !failing.includes('description') && !failing.includes('tagline'),
      action: { label: 'overview.write', to: 'information' },
    },
    { title: 'overview.who', body: whoText, done: whoDone, action: { label: whoDone ? 'overview.change' : 'overview.choose', to: 'who' } },
  ];
  const primary = steps.findIndex((s) => !s.done && s.action);
  return (
    <section className="flex flex-col gap-3" data-testid="overview-new">
      <h3 className="text-base font-semibold">{t('overview.getOut')}</h3>
      <p className="text-sm text-neutral-600">{t('overview.done', { done: steps.filter((s) => s.done).length, total: steps.length })}</p>
      <ol className="flex flex-col gap-2">
        {steps.map((s, i) => (
          <li
            key={s.title}
            className="flex items-start justify-between gap-3 rounded-lg border border-neutral-200 p-3"
            data-done={s.done || undefined}
          >
            <div>
              <p className="font-medium">
                {s.done ? <span aria-hidden>✓ </span> : `${i + 1}. `}
                {t(s.title)}
                {s.done ? <span className="sr-only"> {t('overview.doneSr')}</span> : null}
              </p>
              <p className="text-sm text-neutral-600">{t(s.body)}</p>
            </div>
            {s.action ? (
              <Button size="sm" variant={i === primary ? 'primary' : 'ghost'} onClick={() => go(s.action!.to)}>
                {t(s.action.label)}
              </Button>
            ) : null}
          </li>
        ))}
      </ol>
      <h3 className="text-base font-semibold">{t('overview.then')}</h3>
      <p className="font-medium">{t('overview.shareLink')}</p>
      <p className="text-sm text-neutral-600">{t('overview.shareBody')}</p>
    </section>
  );
}

function NeedsYou({
  fields,
  liveVersion,
  hasChanges,
  go,
}: {
  fields: StoreFields;
  liveVersion: unknown;
  hasChanges: boolean;
  go: PlaceProps['go'];
}) {
  const t = useNumbersText();
  const failing = failingChecks(fields);
  const items = [];
  if (hasChanges)
    items.push(
      <li key="update" className="rounded-lg border border-neutral-200 p-3">
        <p>{t('overview.update')}</p>
        {liveVersion != null ? <p className="text-sm text-neutral-600">{t('overview.version', { version: String(liveVersion) })}</p> : null}
      </li>,
    );
  if (failing.length)
    items.push(
      <li key="store" className="flex items-start justify-between gap-3 rounded-lg border border-neutral-200 p-3" data-testid="needs-store">
        <div>
          <p className="font-medium">{t('overview.storeUnfinished')}</p>
          <p className="text-sm text-neutral-600">
            {t('overview.stillToAdd', { list: failing.map((c) => t(`overview.check.${c}` as NumbersTextKey)).join(', ') })}
          </p>
        </div>
        <Button size="sm" variant="secondary" onClick={() => go(finishSection(failing))}>
          {t('overview.finish')}
        </Button>
      </li>,
    );
  if (items.length === 0) return null;
  return (
    <section className="flex flex-col gap-2" data-testid="overview-needs">
      <h3 className="text-base font-semibold">
        {t('overview.needs')} <span className="rounded-full bg-red-600 px-2 text-xs text-white">{items.length}</span>
      </h3>
      <ul className="flex flex-col gap-2">{items}</ul>
    </section>
  );
}

export function GameOverviewPage({ gameId, go }: PlaceProps) {
  const t = useNumbersText();
  const f = useFormat();
  const overview = useGameOverview(gameId);
  const { currentGame } = useStudioGame();
  const [retrying, setRetrying] = useState(false);

  if (overview.isError && !overview.data)
    return (
      <div className="flex flex-col items-start gap-2" data-testid="overview-state">
        <p>{t('overview.failed')}</p>
        <Button
          variant="secondary"
          loading={retrying}
          onClick={() => {
            setRetrying(true);
            void overview.refetch().finally(() => setRetrying(false));
          }}
        >
          {t('state.retry')}
        </Button>
      </div>
    );
  if (!overview.data || !currentGame)
    return <div className="h-64 animate-pulse rounded-xl bg-neutral-100" data-testid="overview-loading" />;

  const data = overview.data as {
    game: OverviewGame;
    numbers?: Headline | null;
    release?: { live_version?: unknown; has_unreleased_changes?: boolean };
  };
  const game = data.game;
  const fields = currentGame as StoreFields;
  const week = data.numbers?.players;
  const state = overviewState(game, week?.value);
  const liveVersion = data.release?.live_version ?? null;
  if (state === 'new')
    return (
      <div className="flex flex-col gap-6" data-testid="game-overview" data-state="new">
        <StatusCard game={game} liveVersion={liveVersion} />
        <NewSteps fields={fields} game={game} go={go} />
      </div>
    );

  const sentence = weekSentence(week?.value, week?.previous);
  return (
    <div className="flex flex-col gap-6" data-testid="game-overview" data-state="live">
      <StatusCard game={game} liveVersion={liveVersion} />
      <NeedsYou fields={fields} liveVersion={liveVersion} hasChanges={!!data.release?.has_unreleased_changes} go={go} />
      <section className="flex flex-col gap-3" data-testid="overview-week">
        <div className="flex items-center justify-between gap-2">
          <p data-testid="week-sentence">
            {t(counted(sentence.key as NumbersTextKey, sentence.value), {
              value: f.count(sentence.value),
              change: f.count(sentence.change ?? 0),
            })}
          </p>
          <Button size="sm" variant="ghost" onClick={() => go('numbers')}>
            {t('overview.allNumbers')}
          </Button>
        </div>
        {data.numbers ? (
          <>
            <h3 className="text-base font-semibold">{t('overview.thisWeek')}</h3>
            <HeadlineTiles tiles={headlineTiles(data.numbers, [], t, f)} />
          </>
        ) : null}
      </section>
    </div>
  );
}

export default GameOverviewPage;
