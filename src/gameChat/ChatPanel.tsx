// The chat of a game's room: its header with who is here, the windowed message list and
// the composer. Shown in the player (placement "framed"), as a docked column ("docked",
// the studio) or in a drawer.
import { useDeferredValue, useEffect, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useAuth } from '../auth/AuthProvider';
import { saveChatReturn, takeChatReturn } from './chatReturn';
import { ChatComposer, composerMode } from './ChatComposer';
import { ChatList } from './ChatList';
import type { ChatMessage } from './model';
import type { ChatStore, ChatState } from './store';
import { useGameChatTexts } from './texts';
import { useChatRoom } from './useChatRoom';

export interface ChatPanelGame {
  public_id?: string | null;
  name?: string | null;
  organization?: unknown;
}

export interface ChatPanelProps {
  game: ChatPanelGame;
  variant?: 'sheet' | 'side' | 'popover';
  placement?: 'framed' | 'docked' | 'drawer';
  onClose?: () => void;
  /** The playing-now count the page knows, used until the room has its own. */
  playingNow?: number;
  hideHeader?: boolean;
  /** Opens sign-up for a signed-out player (after leaving fullscreen). */
  onSignUp?: () => void;
}

/** The room of a game: its public id; a team game has none. */
export function chatRoomRef(game: ChatPanelGame): string | null {
  return game.organization || !game.public_id ? null : game.public_id;
}

function Header({ name, state, playingNow, onClose }: { name: string; state: ChatState | null; playingNow: number; onClose?: () => void }) {
  const t = useGameChatTexts();
  const status = state?.status ?? 'idle';
  const playing = state?.playingNow ?? playingNow;
  const chatting = state?.chatting ?? 0;
  const parts: string[] = [];
  if (playing >= 2) parts.push(t('playingNow', { count: playing }));
  if (chatting >= 1) parts.push(t('chatting', { count: chatting }));
  const line = status === 'reconnecting' ? t('reconnecting') : parts.join(' · ');
  return (
    <div className="flex items-center justify-between gap-2 border-b border-white/10 px-3 py-2">
      <div className="min-w-0">
        <h2 className="truncate text-sm font-semibold">{name || t('title')}</h2>
        <p className="flex items-center gap-1 text-xs text-white/60" data-testid="chat-status" data-status={status}>
          {status === 'open' && <span aria-hidden="true" className="h-1.5 w-1.5 rounded-full bg-emerald-400" />}
          {line}
        </p>
      </div>
      {onClose && (
        <button type="button" aria-label={t('close')} onClick={onClose} className="rounded p-1 text-white/70 hover:bg-white/10">
          ✕
        </button>
      )}
    </div>
  );
}

function DeleteAction({ message, store, notify }: { message: ChatMessage; store: ChatStore; notify: (text: string) => void }) {
  const t = useGameChatTexts();
  const [confirm, setConfirm] = useState(false);
  if (!message.can_delete) return null;
  if (!confirm) {
    return (
      <button
        type="button"
        aria-label={t('actions')}
        onClick={() => setConfirm(true)}
        className="self-start rounded px-1 text-white/50 opacity-0 hover:bg-white/10 focus:opacity-100 group-hover:opacity-100"
      >
        ⋯
      </button>
    );
  }
  return (
    <div role="menu" aria-label={t('delete.confirm')} className="flex items-center gap-1 self-start text-xs">
      <button
        type="button"
        role="menuitem"
        className="rounded bg-rose-500 px-1.5 text-white"
        onClick={() => void store.remove(message.id).then((ok) => notify(t(ok ? 'deleted' : 'deleteFailed')))}
      >
        {t('delete')}
      </button>
      <button type="button" role="menuitem" className="rounded px-1.5 hover:bg-white/10" onClick={() => setConfirm(false)}>
        {t('cancel')}
      </button>
    </div>
  );
}

function TopRow({ state, signedIn, store }: { state: ChatState; signedIn: boolean; store: ChatStore }) {
  const t = useGameChatTexts();
  let content: ReactNode;
  if (state.messages.length === 0) content = t(signedIn ? 'empty.signedIn' : 'empty.guest');
  else if (state.loadingOlder) content = t('older.loading');
  else if (state.hasMore)
    content = (
      <button type="button" className="underline" onClick={() => void store.loadOlder()}>
        {t(state.olderFailed ? 'older.failed' : 'older.load')}
      </button>
    );
  else content = t('start');
  return <p className="px-3 py-2 text-center text-xs text-white/50">{content}</p>;
}

function useNotice(): [string | null, (text: string) => void, () => void] {
  const [notice, setNotice] = useState<string | null>(null);
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(null), 5000);
    return () => clearTimeout(timer);
  }, [notice]);
  return [notice, setNotice, () => setNotice(null)];
}

const NO_MESSAGES: ChatMessage[] = [];

export default function ChatPanel({
  game,
  variant = 'popover',
  placement = 'framed',
  onClose,
  playingNow = 0,
  hideHeader,
  onSignUp,
}: ChatPanelProps) {
  const t = useGameChatTexts();
  const { i18n } = useTranslation();
  const language = i18n?.language ?? 'en';
  const { user, loading: authLoading } = useAuth();
  const ref = chatRoomRef(game);
  const signedIn = user !== null;
  const { store, state } = useChatRoom(ref, { enabled: !authLoading, viewerId: user?.id ?? null });
  const [notice, notify, dismiss] = useNotice();
  // A busy room adds many messages a second: the list is drawn at a lower priority, so
  // typing and the game's frame are never held up behind it.
  const messages = useDeferredValue(state?.messages ?? NO_MESSAGES);
  const [focusComposer, setFocusComposer] = useState(false);

  useEffect(() => (store ? store.openPanel() : undefined), [store]);
  useEffect(() => {
    if (store && store.state.history === 'idle') void store.loadLatest();
  }, [store, state?.history]);
  useEffect(() => {
    if (!ref || !signedIn || composerMode(signedIn, authLoading, state?.room ?? null, Date.now()) !== 'ready') return;
    if (takeChatReturn(ref)) setFocusComposer(true);
  }, [ref, signedIn, authLoading, state?.room]);

  const onGuest = () => {
    if (ref) saveChatReturn(ref, window.location);
    onSignUp?.();
  };

  let body: ReactNode;
  if (!ref || state?.history === 'unavailable') {
    body = <p className="p-6 text-center text-sm text-white/70">{t('unavailable')}</p>;
  } else if (state && state.enabled === false) {
    body = <ChatOff store={store!} isCreator={state.room?.is_creator === true} notify={notify} />;
  } else if (!state || (state.messages.length === 0 && (state.history === 'idle' || state.history === 'loading'))) {
    body = (
      <div role="status" aria-label={t('loading')} className="flex flex-1 flex-col gap-3 p-3" data-testid="chat-loading">
        {[0, 1, 2].map((i) => (
          <div key={i} className="h-10 animate-pulse rounded bg-white/10" />
        ))}
      </div>
    );
  } else if (state.messages.length === 0 && state.history === 'error') {
    body = (
      <div className="flex flex-1 flex-col items-center justify-center gap-2 p-6 text-sm">
        <p>{t('error')}</p>
        <button type="button" className="underline" onClick={() => void store!.loadLatest()}>
          {t('retry')}
        </button>
      </div>
    );
  } else {
    body = (
      <ChatList
        messages={messages}
        viewerId={user?.id ?? null}
        language={language}
        top={<TopRow state={state} signedIn={signedIn} store={store!} />}
        onNearTop={() => void store!.loadOlder()}
        actionsFor={(m) => <DeleteAction message={m} store={store!} notify={notify} />}
      />
    );
  }

  const showComposer = ref && state && state.history !== 'unavailable' && state.enabled !== false;
  return (
    <section
      aria-label={t('title')}
      data-testid="game-chat"
      data-placement={placement}
      data-variant={variant}
      className="flex h-full min-h-0 flex-col bg-neutral-900 text-white"
    >
      {!hideHeader && <Header name={game.name ?? ''} state={state} playingNow={playingNow} onClose={onClose} />}
      {notice && (
        <div role="status" className="flex items-center justify-between bg-white/10 px-3 py-1.5 text-xs">
          <span>{notice}</span>
          <button type="button" className="underline" onClick={dismiss}>
            {t('dismiss')}
          </button>
        </div>
      )}
      {body}
      {showComposer && (
        <ChatComposer
          room={state.room}
          signedIn={signedIn}
          authLoading={authLoading}
          language={language}
          side={variant === 'side'}
          focusOnMount={focusComposer}
          onSend={(text) => store!.send(text)}
          onGuest={onGuest}
        />
      )}
    </section>
  );
}

function ChatOff({ store, isCreator, notify }: { store: ChatStore; isCreator: boolean; notify: (text: string) => void }) {
  const t = useGameChatTexts();
  return (
    <div className="flex flex-1 flex-col items-center justify-center gap-2 p-6 text-center text-sm">
      <h3 className="font-semibold">{t('off.title')}</h3>
      <p className="text-white/70">{t(isCreator ? 'off.creatorBody' : 'off.body')}</p>
      {isCreator && (
        <button
          type="button"
          className="rounded bg-white px-3 py-1.5 font-semibold text-black"
          onClick={() =>
            void store.setEnabled(true).then(
              () => notify(t('off.turnedOn')),
              () => notify(t('off.failed')),
            )
          }
        >
          {t('off.turnOn')}
        </button>
      )}
    </div>
  );
}
