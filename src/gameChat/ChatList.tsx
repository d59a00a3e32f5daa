// The chat's message list: windowed (only the rows near the view are in the page), kept
// at the bottom while the reader is there, held in place when older messages are added
// above, with a "New messages" button when the reader has scrolled up.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { relativeTime, type ChatMessage } from './model';
import { useGameChatTexts } from './texts';
import { rowOffsets, visibleRange } from './windowing';

const NEAR_BOTTOM_PX = 48;
const NEAR_TOP_PX = 120;
const TICK_MS = 30_000;

/** A shared 30-second tick for the relative times. */
function useTick(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), TICK_MS);
    return () => clearInterval(timer);
  }, []);
  return now;
}

interface RowProps {
  message: ChatMessage;
  now: number;
  language: string;
  actions: ReactNode;
}

const Row = memo(
  function Row({ message, now, language, actions }: RowProps) {
    const t = useGameChatTexts();
    const when = relativeTime(message.created_at, now, language);
    const full = Number.isFinite(Date.parse(message.created_at)) ? new Date(message.created_at).toLocaleString(language) : '';
    const creator = message.badge === 'creator' || (message.badge === null && message.author_role === 'creator');
    return (
      <div className="group flex gap-2 px-3 py-1.5" data-testid="chat-message" data-message-id={message.id}>
        <span
          aria-hidden="true"
          className="mt-0.5 flex h-7 w-7 shrink-0 items-center justify-center overflow-hidden rounded-full bg-white/15 text-xs"
        >
          {message.user.avatar_url ? (
            <img src={message.user.avatar_url} alt="" className="h-full w-full object-cover" />
          ) : (
            message.user.username.slice(0, 1).toUpperCase()
          )}
        </span>
        <div className="min-w-0 flex-1">
          <div className="flex items-baseline gap-1.5 text-xs">
            <a
              href={`/u/${encodeURIComponent(message.user.username)}`}
              target="_blank"
              rel="noopener noreferrer"
              className="font-semibold hover:underline"
            >
              {message.user.username}
            </a>
            {creator && <span className="rounded bg-amber-400/20 px-1 text-amber-200">{t('badge.creator')}</span>}
            {message.badge === 'staff' && <span className="rounded bg-sky-400/20 px-1 text-sky-200">{t('badge.staff')}</span>}
            <time
              dateTime={message.created_at}
              title={full}
              tabIndex={0}
              className="text-white/50 opacity-0 focus:opacity-100 group-hover:opacity-100"
            >
              {when ?? t('justNow')}
            </time>
          </div>
          {/* Bodies are text: React escapes them, and line breaks are kept by the style. */}
          <p className="whitespace-pre-wrap break-words text-sm" data-testid="chat-body">
            {message.body}
          </p>
        </div>
        {actions}
      </div>
    );
  },
  // The actions depend on the message alone, so a row is drawn again only when its
  // message, the clock or the language change.
  (a, b) => a.message === b.message && a.now === b.now && a.language === b.language,
);

/** One row's height, reported whenever it changes. */
function Measured({
  id,
  top,
  onHeight,
  children,
}: {
  id: number;
  top: number;
  onHeight: (id: number, h: number) => void;
  children: ReactNode;
}) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const node = ref.current;
    if (!node) return;
    onHeight(id, node.offsetHeight);
    if (typeof ResizeObserver === 'undefined') return;
    const watch = new ResizeObserver(() => onHeight(id, node.offsetHeight));
    watch.observe(node);
    return () => watch.disconnect();
  }, [id, onHeight]);
  return (
    <div ref={ref} style={{ position: 'absolute', top, left: 0, right: 0 }}>
      {children}
    </div>
  );
}

export interface ChatListProps {
  messages: ChatMessage[];
  viewerId: number | null;
  language: string;
  top: ReactNode;
  onNearTop(): void;
  actionsFor(message: ChatMessage): ReactNode;
}

export function ChatList({ messages, viewerId, language, top, onNearTop, actionsFor }: ChatListProps) {
  const t = useGameChatTexts();
  const now = useTick();
  const box = useRef<HTMLDivElement>(null);
  const heights = useRef(new Map<number, number>());
  const [version, setVersion] = useState(0);
  const [view, setView] = useState({ scrollTop: 0, height: 600 });
  const [newBelow, setNewBelow] = useState(false);
  const [announce, setAnnounce] = useState('');
  const atBottom = useRef(true);
  const first = useRef(true);
  const lastId = useRef<number | null>(null);
  const firstId = useRef<number | null>(null);
  const topHeight = useRef(0);

  const pending = useRef(false);
  const onHeight = useCallback((id: number, h: number) => {
    if (heights.current.get(id) === h) return;
    heights.current.set(id, h);
    // Many rows report in one frame: one re-render for all of them.
    if (pending.current) return;
    pending.current = true;
    requestAnimationFrame(() => {
      pending.current = false;
      setVersion((v) => v + 1);
    });
  }, []);

  const ids = useMemo(() => messages.map((m) => m.id), [messages]);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- heights are read again when a row reports its size
  const { tops, total } = useMemo(() => rowOffsets(ids, heights.current), [ids, version]);
  const [from, to] = visibleRange(tops, total, Math.max(0, view.scrollTop - topHeight.current), view.height);

  const scrollToBottom = useCallback((smooth: boolean) => {
    const node = box.current;
    if (!node) return;
    const reduced = window.matchMedia?.('(prefers-reduced-motion: reduce)').matches;
    if (smooth && !reduced && typeof node.scrollTo === 'function') node.scrollTo({ top: node.scrollHeight, behavior: 'smooth' });
    else node.scrollTop = node.scrollHeight;
    atBottom.current = true;
    setNewBelow(false);
  }, []);

  // Keep the place: rows added above move the view down by their height; a new last
  // row follows the reader to the bottom when they were there (or wrote it).
  const heightBefore = useRef(0);
  useLayoutEffect(() => {
    const node = box.current;
    if (!node) return;
    const prependedAbove = firstId.current !== null && ids.length > 0 && ids[0] < firstId.current;
    if (prependedAbove && !atBottom.current) node.scrollTop += total - heightBefore.current;
    const newest = messages.at(-1) ?? null;
    if (newest && newest.id !== lastId.current) {
      const own = viewerId !== null && newest.user.id === viewerId;
      if (first.current || atBottom.current || own) scrollToBottom(false);
      else if (lastId.current !== null && newest.id > lastId.current) setNewBelow(true);
      // Only messages that arrive while the list is shown are read out, and not one's own.
      if (!first.current && !own && lastId.current !== null && newest.id > lastId.current)
        setAnnounce(t('announce', { username: newest.user.username, body: newest.body }));
      first.current = false;
    } else if (atBottom.current) {
      node.scrollTop = node.scrollHeight;
    }
    lastId.current = newest?.id ?? null;
    firstId.current = ids[0] ?? null;
    heightBefore.current = total;
  }, [ids, messages, total, viewerId, scrollToBottom, t]);

  useLayoutEffect(() => {
    const node = box.current;
    if (!node) return;
    const header = node.querySelector<HTMLElement>('[data-chat-top]');
    topHeight.current = header?.offsetHeight ?? 0;
    setView({ scrollTop: node.scrollTop, height: node.clientHeight || 600 });
  }, []);

  const onScroll = () => {
    const node = box.current;
    if (!node) return;
    atBottom.current = node.scrollHeight - node.scrollTop - node.clientHeight <= NEAR_BOTTOM_PX;
    if (atBottom.current) setNewBelow(false);
    setView({ scrollTop: node.scrollTop, height: node.clientHeight });
    if (node.scrollTop <= NEAR_TOP_PX) onNearTop();
  };

  const rows: ReactNode[] = [];
  for (let i = from; i <= to; i++) {
    const m = messages[i];
    rows.push(
      <Measured key={m.id} id={m.id} top={tops[i]} onHeight={onHeight}>
        <Row message={m} now={now} language={language} actions={actionsFor(m)} />
      </Measured>,
    );
  }

  return (
    <div className="relative min-h-0 flex-1">
      <div ref={box} onScroll={onScroll} className="h-full overflow-y-auto" data-testid="chat-list" data-rows={to - from + 1}>
        <div data-chat-top>{top}</div>
        <div role="log" aria-live="off" style={{ position: 'relative', height: total }}>
          {rows}
        </div>
      </div>
      <div className="sr-only" aria-live="polite">
        {announce}
      </div>
      {newBelow && (
        <button
          type="button"
          onClick={() => scrollToBottom(true)}
          className="absolute bottom-2 left-1/2 -translate-x-1/2 rounded-full bg-emerald-500 px-3 py-1 text-xs font-semibold text-black shadow"
        >
          {t('newMessages')}
        </button>
      )}
    </div>
  );
}
