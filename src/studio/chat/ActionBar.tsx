// The bar under an agent answer: copy, the time and the thumbs with their reasons.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CheckIcon, CopyIcon } from '../../components/kit/icons';
import { ThumbDownIcon, ThumbUpIcon } from './chatIcons';
import { pressThumb, REASONS, type FeedbackEntry, type TurnKind } from './feedback';
import { relativeTime } from './relativeTime';
import { useTurnFeedback } from './useTurnFeedback';

export interface ActionBarProps {
  gameId: number | null;
  sessionId: string | null;
  copyText: string;
  timestamp: string | null;
  turnKind: TurnKind;
  alwaysShown: boolean;
}

function useNow(timestamp: string | null) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const age = timestamp ? Date.now() - Date.parse(timestamp) : Infinity;
    const id = setInterval(() => setNow(Date.now()), age < 3_600_000 ? 30_000 : 300_000);
    return () => clearInterval(id);
  }, [timestamp]);
  return now;
}

export function ActionBar(props: ActionBarProps) {
  const { t, i18n } = useTranslation('studio');
  const [copied, setCopied] = useState(false);
  const now = useNow(props.timestamp);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(props.copyText);
      setCopied(true);
      setTimeout(() => setCopied(false), 2000);
    } catch {
      /* the clipboard can be refused; nothing to undo */
    }
  };
  return (
    <div
      className={`mt-1 flex items-center gap-2 text-xs text-muted-foreground ${props.alwaysShown ? '' : 'opacity-0 focus-within:opacity-100 group-hover:opacity-100'}`}
      data-testid="action-bar"
    >
      <button
        type="button"
        onClick={copy}
        aria-label={t('feedback.copy')}
        title={t('feedback.copy')}
        className="rounded px-1 hover:bg-pill"
      >
        {copied ? <CheckIcon /> : <CopyIcon />}
      </button>
      {props.timestamp && (
        <time dateTime={props.timestamp}>{relativeTime(props.timestamp, now, i18n.language, t('feedback.justNow'))}</time>
      )}
      {props.gameId !== null && props.sessionId && (
        <Thumbs gameId={props.gameId} sessionId={props.sessionId} turnKind={props.turnKind} finishedAt={props.timestamp} />
      )}
    </div>
  );
}

function Thumbs({
  gameId,
  sessionId,
  turnKind,
  finishedAt,
}: {
  gameId: number;
  sessionId: string;
  turnKind: TurnKind;
  finishedAt: string | null;
}) {
  const { t } = useTranslation('studio');
  const feedback = useTurnFeedback(gameId);
  const entry = feedback.entry(sessionId);
  const [open, setOpen] = useState(false);
  const context = { source: 'chat', finishedAt };
  const press = (pressed: 'up' | 'down') => {
    const { rating } = pressThumb(entry.rating, pressed);
    void feedback.save(
      {
        ...entry,
        rating,
        reason_codes: rating === entry.rating ? entry.reason_codes : [],
        comment: rating === entry.rating ? entry.comment : '',
      },
      turnKind,
      context,
    );
    setOpen(rating !== null);
  };
  return (
    <span className="relative flex items-center gap-1">
      {(['up', 'down'] as const).map((r) => (
        <button
          key={r}
          type="button"
          aria-pressed={entry.rating === r}
          aria-label={entry.rating === r ? t('feedback.remove') : t(r === 'up' ? 'feedback.good' : 'feedback.bad')}
          title={entry.rating === r ? t('feedback.remove') : t(r === 'up' ? 'feedback.good' : 'feedback.bad')}
          onClick={() => press(r)}
          className={`rounded px-1 hover:bg-pill ${entry.rating === r ? 'text-fg' : ''}`}
        >
          {r === 'up' ? <ThumbUpIcon /> : <ThumbDownIcon />}
        </button>
      ))}
      {open && entry.rating && (
        <Reasons
          entry={entry}
          turnKind={turnKind}
          onClose={(next) => {
            setOpen(false);
            if (next) void feedback.save(next, turnKind, context);
          }}
        />
      )}
    </span>
  );
}

function Reasons({ entry, turnKind, onClose }: { entry: FeedbackEntry; turnKind: TurnKind; onClose(next: FeedbackEntry | null): void }) {
  const { t } = useTranslation('studio');
  const [codes, setCodes] = useState(entry.reason_codes);
  const [comment, setComment] = useState(entry.comment);
  const box = useRef<HTMLDivElement | null>(null);
  const latest = useRef({ codes, comment });
  latest.current = { codes, comment };
  const close = () => {
    const { codes: c, comment: m } = latest.current;
    const changed = c.join() !== entry.reason_codes.join() || m !== entry.comment;
    onClose(changed ? { ...entry, reason_codes: c, comment: m } : null);
  };
  const closeRef = useRef(close);
  closeRef.current = close;
  useEffect(() => {
    const outside = (e: PointerEvent) => box.current && !box.current.contains(e.target as Node) && closeRef.current();
    document.addEventListener('pointerdown', outside);
    return () => document.removeEventListener('pointerdown', outside);
  }, []);
  const rating = entry.rating === 'up' ? 'up' : 'down';
  return (
    <div
      ref={box}
      role="dialog"
      aria-label={t(rating === 'up' ? 'feedback.whatWorked' : 'feedback.whatWrong')}
      className="absolute bottom-7 left-0 z-20 w-72 rounded-xl border border-border bg-elevated p-3 text-sm text-fg shadow-lg"
    >
      <div className="mb-2 font-medium">
        {t(rating === 'up' ? 'feedback.whatWorked' : 'feedback.whatWrong')}{' '}
        <span className="text-muted-foreground">{t('feedback.optional')}</span>
      </div>
      <div className="flex flex-wrap gap-1.5">
        {REASONS[turnKind][rating].map((code) => (
          <button
            key={code}
            type="button"
            aria-pressed={codes.includes(code)}
            onClick={() => setCodes((c) => (c.includes(code) ? c.filter((x) => x !== code) : [...c, code]))}
            className={`rounded-full border px-2 py-0.5 text-xs ${codes.includes(code) ? 'border-fg' : 'border-border'}`}
          >
            {t(`feedback.reason.${code}`)}
          </button>
        ))}
      </div>
      {rating === 'down' && (
        <textarea
          value={comment}
          onChange={(e) => setComment(e.target.value)}
          placeholder={t('feedback.anythingElse')}
          aria-label={t('feedback.anythingElse')}
          rows={2}
          className="mt-2 w-full rounded-md border border-border bg-transparent p-1.5 text-xs"
        />
      )}
      <p className="mt-2 text-xs text-muted-foreground">{t('feedback.notice')}</p>
      <button type="button" onClick={close} className="mt-2 rounded-md bg-fg px-3 py-1 text-xs text-background">
        {t('feedback.done')}
      </button>
    </div>
  );
}
