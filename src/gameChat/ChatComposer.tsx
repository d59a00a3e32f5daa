// The chat's composer: the mode a viewer is in (guest, muted, banned, ready) and, when
// ready, the message box with its counter, Enter to send and the cool-down after
// "slow down".
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { cooldownSeconds, draftState, type ChatRoom, type SendError } from './model';
import { useGameChatTexts, type GameChatTextKey } from './texts';

export type ComposerMode = 'loading' | 'guest' | 'banned' | 'mutedForever' | 'mutedUntil' | 'cantPost' | 'ready';

const MAX_TIMER_MS = 2_147_000_000;

/** The composer's mode for a viewer and room at a time. */
export function composerMode(signedIn: boolean, authLoading: boolean, room: ChatRoom | null, now: number): ComposerMode {
  if (!signedIn) return authLoading ? 'loading' : 'guest';
  if (!room) return 'loading';
  if (room.banned) return 'banned';
  if (room.muted_forever) return 'mutedForever';
  const until = room.muted_until ? Date.parse(room.muted_until) : NaN;
  if (Number.isFinite(until) && until > now) return 'mutedUntil';
  if (!room.can_post && !(Number.isFinite(until) && until <= now)) return 'cantPost';
  return 'ready';
}

/** The words for a refused send; null for the codes the room state answers itself. */
export function sendErrorKey(e: SendError): GameChatTextKey | null {
  if (e.code === 'chat_off' || e.code === 'muted' || e.code === 'banned') return null;
  if (e.code === 'links_not_allowed') return 'error.links';
  if (e.code === 'empty') return 'error.empty';
  if (e.code === 'too_long') return 'error.tooLong';
  if (e.status === 401) return 'error.signIn';
  return 'error.failed';
}

function muteTime(iso: string, language: string, now: number): string {
  const d = new Date(iso);
  const today = d.toDateString() === new Date(now).toDateString();
  return d.toLocaleString(
    language,
    today ? { hour: 'numeric', minute: '2-digit' } : { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' },
  );
}

export interface ChatComposerProps {
  room: ChatRoom | null;
  signedIn: boolean;
  authLoading: boolean;
  language: string;
  side: boolean;
  focusOnMount: boolean;
  onSend(body: string): Promise<SendError | null>;
  onGuest(): void;
}

export function ChatComposer({ room, signedIn, authLoading, language, side, focusOnMount, onSend, onGuest }: ChatComposerProps) {
  const t = useGameChatTexts();
  const [now, setNow] = useState(() => Date.now());
  const mode = composerMode(signedIn, authLoading, room, now);
  const [draft, setDraft] = useState('');
  const [sending, setSending] = useState(false);
  const [cooldown, setCooldown] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const box = useRef<HTMLTextAreaElement>(null);

  // A timed mute ends by itself: the composer becomes ready 250 ms after it.
  useEffect(() => {
    const until = room?.muted_until ? Date.parse(room.muted_until) : NaN;
    if (!Number.isFinite(until) || until <= Date.now()) return;
    const wait = until - Date.now() + 250;
    if (wait > MAX_TIMER_MS) return;
    const timer = setTimeout(() => setNow(Date.now()), wait);
    return () => clearTimeout(timer);
  }, [room?.muted_until]);

  useEffect(() => {
    if (cooldown <= 0) return;
    const timer = setTimeout(() => setCooldown((c) => c - 1), 1000);
    return () => clearTimeout(timer);
  }, [cooldown]);

  useEffect(() => {
    if (focusOnMount && mode === 'ready') box.current?.focus();
  }, [focusOnMount, mode]);

  useEffect(() => {
    const node = box.current;
    if (!node) return;
    node.style.height = 'auto';
    node.style.height = `${Math.min(node.scrollHeight, side ? 112 : 120)}px`;
  }, [draft, side]);

  if (mode === 'loading') return <div className="h-12" aria-hidden="true" />;
  if (mode === 'guest') {
    return (
      <div className="p-3">
        <button type="button" className="w-full rounded-lg bg-white py-2 text-sm font-semibold text-black" onClick={onGuest}>
          {t('guest')}
        </button>
      </div>
    );
  }
  if (mode !== 'ready') {
    const text =
      mode === 'mutedUntil'
        ? t('mutedUntil', { time: muteTime(room!.muted_until!, language, now) })
        : t(mode as 'banned' | 'mutedForever' | 'cantPost');
    return <p className="p-3 text-center text-sm text-white/70">{text}</p>;
  }

  const d = draftState(draft);
  const canSend = d.sendable && !sending && cooldown <= 0;
  const send = async () => {
    if (!canSend) return;
    setSending(true);
    setError(null);
    const e = await onSend(draft.trim());
    setSending(false);
    if (!e) {
      setDraft('');
      box.current?.focus();
      return;
    }
    if (e.code === 'slow_down') setCooldown(cooldownSeconds(e.retryAfter));
    else {
      const key = sendErrorKey(e);
      if (key) setError(t(key));
    }
  };
  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key !== 'Enter' || e.shiftKey || e.nativeEvent.isComposing) return;
    e.preventDefault();
    void send();
  };

  return (
    <div className="border-t border-white/10 p-3">
      {error && (
        <p role="alert" className="mb-1 text-xs text-rose-300">
          {error}
        </p>
      )}
      {cooldown > 0 && (
        <p role="status" className="mb-1 text-xs text-amber-200">
          {t('error.slowDown', { count: cooldown })}
        </p>
      )}
      <div className="flex items-end gap-2">
        <textarea
          ref={box}
          aria-label={t('composer.label')}
          aria-describedby="game-chat-hint"
          placeholder={t('composer.placeholder')}
          rows={1}
          value={draft}
          onChange={(e) => setDraft(e.target.value)}
          onKeyDown={onKeyDown}
          className="min-h-[36px] flex-1 resize-none rounded-lg bg-white/10 px-3 py-2 text-sm text-white placeholder:text-white/40 focus:outline-none focus:ring-2 focus:ring-white/40"
        />
        <button
          type="button"
          disabled={!canSend}
          onClick={() => void send()}
          className="rounded-lg bg-emerald-500 px-3 py-2 text-sm font-semibold text-black disabled:opacity-40"
        >
          {t('composer.send')}
        </button>
      </div>
      <div className="mt-1 flex justify-between text-[11px] text-white/50">
        <span id="game-chat-hint">{t('composer.hint')}</span>
        {d.counter === 'left' && <span data-testid="chat-counter">{t('composer.left', { count: d.left })}</span>}
        {d.counter === 'over' && (
          <span data-testid="chat-counter" className="text-rose-400">
            {t('composer.over', { count: -d.left })}
          </span>
        )}
      </div>
    </div>
  );
}
