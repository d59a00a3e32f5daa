// The player's game panels: the about card (creator, follow, favourites, share, store
// page, report), the report form, and the chat panel of the game's room.
import { lazy, Suspense, useRef, useState, type FormEvent } from 'react';
import { recentErrors } from '../lib/errorReporting';
import { localStore, StorageKey } from '../lib/storage';
import { usePlayerPresence, usePlayerShell } from './playerContext';
import { PlayLink } from './PlayerScreens';
import { appVersion, problemBody, sendProblemReport, SENTENCE_MAX, type ProblemOutcome } from './problemReport';
import { usePlayTexts, type PlayTextKey } from './texts';

const ChatPanel = lazy(() => import('../gameChat/ChatPanel'));

/** The reasons a game can be reported for, in the order they are offered. */
export const REPORT_REASONS: ReadonlyArray<[string, PlayTextKey]> = [
  ['broken', 'report.reason.broken'],
  ['spam', 'report.reason.spam'],
  ['copyright', 'report.reason.copyright'],
  ['sexual', 'report.reason.sexual'],
  ['violence', 'report.reason.violence'],
  ['hate', 'report.reason.hate'],
  ['harassment', 'report.reason.harassment'],
  ['self_harm', 'report.reason.selfHarm'],
  ['other', 'report.reason.other'],
];

/** What a panel form shows once sent: a line and the way back. */
function SentNote({ text, onBack }: { text: string; onBack(): void }) {
  const t = usePlayTexts();
  return (
    <div role="status" className="flex flex-col gap-2 text-sm">
      <p>{text}</p>
      <button type="button" className="self-start rounded bg-white px-2 py-1 font-semibold text-black" onClick={onBack}>
        {t('report.done')}
      </button>
    </div>
  );
}

/** A panel form's last lines: what went wrong, if anything, then back and send. */
function FormFooter(p: { alert: string | null; backLabel: string; onBack(): void; canSubmit: boolean; submitLabel: string }) {
  return (
    <>
      {p.alert && (
        <p role="alert" className="text-rose-300">
          {p.alert}
        </p>
      )}
      <div className="flex justify-end gap-2">
        <button type="button" className="px-2 py-1" onClick={p.onBack}>
          {p.backLabel}
        </button>
        <button type="submit" disabled={!p.canSubmit} className="rounded bg-white px-2 py-1 font-semibold text-black disabled:opacity-40">
          {p.submitLabel}
        </button>
      </div>
    </>
  );
}

export const REPORT_NOTE_MAX = 500;

const row = 'block w-full rounded px-2 py-1.5 text-left hover:bg-white/10';

export function FollowButton() {
  const t = usePlayTexts();
  const { social } = usePlayerShell();
  if (!social.showFollow) return null;
  return (
    <div className="flex flex-col items-end">
      <button
        type="button"
        aria-pressed={social.following}
        disabled={social.followPending}
        onClick={() => social.toggleFollow()}
        className={`rounded-full px-3 py-1 text-xs font-semibold ${social.following ? 'bg-white/15 text-white' : 'bg-white text-black'}`}
      >
        {social.following ? t('follow.following') : t('follow.follow')}
      </button>
      {social.followFailed && (
        <p role="alert" className="mt-1 text-[11px] text-rose-300">
          {t('follow.failed')}
        </p>
      )}
    </div>
  );
}

function ReportForm({ onBack }: { onBack(): void }) {
  const t = usePlayTexts();
  const { isAuthenticated, requestAuth, reportGame } = usePlayerShell();
  const [reason, setReason] = useState<string | null>(null);
  const [note, setNote] = useState('');
  const [state, setState] = useState<'idle' | 'sending' | 'sent' | 'failed'>('idle');
  if (!isAuthenticated) {
    return (
      <div className="flex flex-col gap-2 text-sm">
        <h3 className="font-semibold">{t('report.title')}</h3>
        <p className="text-white/70">{t('report.signIn')}</p>
        <div className="flex gap-2">
          <button type="button" className="underline" onClick={onBack}>
            {t('report.back')}
          </button>
          <button type="button" className="rounded bg-white px-2 py-1 font-semibold text-black" onClick={() => requestAuth('signin')}>
            {t('menu.signIn')}
          </button>
        </div>
      </div>
    );
  }
  if (state === 'sent') {
    return <SentNote text={t('report.thanks')} onBack={onBack} />;
  }
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!reason || state === 'sending') return;
    setState('sending');
    reportGame(reason, note).then(
      () => setState('sent'),
      () => setState('failed'),
    );
  };
  return (
    <form onSubmit={submit} className="flex flex-col gap-2 text-sm">
      <h3 className="font-semibold">{t('report.title')}</h3>
      <fieldset>
        <legend className="mb-1 text-white/70">{t('report.legend')}</legend>
        {REPORT_REASONS.map(([value, key]) => (
          <label key={value} className="flex items-center gap-2 py-0.5">
            <input type="radio" name="report-reason" value={value} checked={reason === value} onChange={() => setReason(value)} />
            {t(key)}
          </label>
        ))}
      </fieldset>
      <label className="flex flex-col gap-1">
        <span className="text-white/70">{t('report.note')}</span>
        <textarea
          value={note}
          maxLength={REPORT_NOTE_MAX}
          onChange={(e) => setNote(e.target.value)}
          rows={2}
          className="rounded bg-white/10 p-2 text-white"
        />
      </label>
      <FormFooter
        alert={state === 'failed' ? t('report.failed') : null}
        backLabel={t('report.cancel')}
        onBack={onBack}
        canSubmit={!!reason && state !== 'sending'}
        submitLabel={state === 'sending' ? t('report.sending') : t('report.send')}
      />
    </form>
  );
}

export function AboutCard() {
  const t = usePlayTexts();
  const { game, social, links, share } = usePlayerShell();
  const { playingNow } = usePlayerPresence();
  const [reporting, setReporting] = useState(false);
  if (reporting) return <ReportForm onBack={() => setReporting(false)} />;
  return (
    <div className="flex flex-col gap-2 text-sm">
      <div className="flex items-center justify-between gap-2">
        <div className="min-w-0">
          <p className="truncate font-semibold">{game.name}</p>
          {game.user && links.profile && (
            <PlayLink to={links.profile} className="text-white/70 hover:underline">
              @{game.user}
            </PlayLink>
          )}
        </div>
        <FollowButton />
      </div>
      <p className="text-white/70">
        {t('card.favorites', { count: social.likeCount })}
        {playingNow >= 2 && <span className="ml-2 text-emerald-300">{t('card.playingNow', { count: playingNow })}</span>}
      </p>
      <button type="button" className={row} onClick={share}>
        {t('card.share')}
      </button>
      {links.store && (
        <PlayLink to={links.store} className={row}>
          {t('card.store')}
        </PlayLink>
      )}
      {links.profile && (
        <PlayLink to={links.profile} className={row}>
          {t('card.moreByCreator')}
        </PlayLink>
      )}
      {game.public_id && (
        <button type="button" className={row} onClick={() => setReporting(true)}>
          {t('card.report')}
        </button>
      )}
    </div>
  );
}

export function ChatSlot() {
  const { game, panels, requestAuth, isPhone } = usePlayerShell();
  const { playingNow } = usePlayerPresence();
  return (
    <Suspense fallback={null}>
      <ChatPanel
        game={game}
        variant={isPhone ? 'sheet' : 'popover'}
        placement="framed"
        playingNow={playingNow}
        onClose={() => panels.close()}
        onSignUp={() => requestAuth('signup')}
      />
    </Suspense>
  );
}

function clientInfo() {
  const ua = navigator.userAgent;
  const os = /Android/.test(ua)
    ? 'Android'
    : /iPhone|iPad|iPod/.test(ua)
      ? 'iOS'
      : /Windows/.test(ua)
        ? 'Windows'
        : /Mac OS X/.test(ua)
          ? 'macOS'
          : /Linux/.test(ua)
            ? 'Linux'
            : 'other';
  const browser = /(Firefox|Edg|Chrome|Chromium|Safari)\/[0-9.]+/.exec(ua)?.[0] ?? 'other';
  const device = window.matchMedia?.('(max-width: 639px)').matches ? 'phone' : 'desktop';
  return { app_version: appVersion(), os, browser, device };
}

/** "Something's wrong": a sentence and what helps to find the fault. */
export function ProblemForm({ onBack }: { onBack(): void }) {
  const t = usePlayTexts();
  const { game, buildId } = usePlayerShell();
  const [sentence, setSentence] = useState('');
  const [state, setState] = useState<'idle' | 'sending' | ProblemOutcome['kind']>('idle');
  const sameReport = useRef<{ sentence: string; id: string } | null>(null);
  if (state === 'sent') {
    return <SentNote text={t('problem.sent')} onBack={onBack} />;
  }
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (state === 'sending') return;
    const text = sentence.trim();
    // The same sentence sent again is the same report.
    if (sameReport.current?.sentence !== text) sameReport.current = { sentence: text, id: crypto.randomUUID() };
    const session = localStore.getJson<{ id?: unknown }>(StorageKey.firstPartySession);
    const body = problemBody({
      reportId: sameReport.current.id,
      page: window.location.pathname,
      sentence: text,
      gameId: game.id,
      buildId,
      sessionId: typeof session?.id === 'string' ? session.id : null,
      client: clientInfo(),
      errors: recentErrors(),
    });
    setState('sending');
    void sendProblemReport(body).then((outcome) => setState(outcome.kind));
  };
  const message =
    state === 'invalid'
      ? t('problem.invalid')
      : state === 'throttled'
        ? t('problem.throttled')
        : state === 'failed'
          ? t('problem.failed')
          : null;
  return (
    <form onSubmit={submit} className="flex flex-col gap-2 text-sm">
      <label className="flex flex-col gap-1">
        <span>{t('problem.label')}</span>
        <textarea
          value={sentence}
          maxLength={SENTENCE_MAX}
          placeholder={t('problem.placeholder')}
          onChange={(e) => setSentence(e.target.value)}
          rows={3}
          className="rounded bg-white/10 p-2 text-white"
        />
      </label>
      <FormFooter
        alert={message}
        backLabel={t('report.back')}
        onBack={onBack}
        canSubmit={state !== 'sending'}
        submitLabel={state === 'sending' ? t('report.sending') : t('problem.send')}
      />
    </form>
  );
}
