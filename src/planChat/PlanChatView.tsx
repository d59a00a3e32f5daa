// The chat view of a plan: the conversation, the streamed reply, quick replies, the
// plan's progress and the composer, replaced by the ready card once the plan is done.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { toast } from 'sonner';
import { useAuth } from '../auth/AuthProvider';
import { Markdown } from '../components/Markdown';
import { uploadReferenceImage } from '../lib/uploads/referenceImage';
import { keyIntent, pressOf } from '../studio/chat/promptRules';
import { useSendKey } from '../studio/chat/usePromptText';
import { usePlanChatTexts } from './planChatTexts';
import { useReplyActive, useReplyText, type ReplyText } from './replyText';
import { doneSections } from './rules';
import { PLAN_SECTIONS, type Plan, type PlanMessage } from './types';
import type { usePlanChat } from './usePlanChat';
import { Button, Textarea } from '../components/kit';

type Chat = ReturnType<typeof usePlanChat>;

export const READY_FILL_MS = 5000;

function UserBubble({ message }: { message: PlanMessage }) {
  return (
    <p
      data-testid="plan-user-message"
      className="ml-auto max-w-[80%] whitespace-pre-wrap rounded-2xl bg-neutral-900 px-3 py-2 text-white dark:bg-white dark:text-neutral-900"
    >
      {message.content}
    </p>
  );
}

/**
 * An assistant turn: the reply while it streams (`reply`), then the plan's message. One
 * component for both, so the message keeps the streamed reply's drawn blocks. Keeps the
 * chat's bottom in view as the reply grows, without restarting a smooth scroll every frame.
 */
function AssistantTurn({
  message,
  reply,
  scroller,
  thinking,
}: {
  message?: PlanMessage;
  reply?: ReplyText;
  scroller?: RefObject<HTMLDivElement | null>;
  thinking?: string;
}) {
  const streamed = useReplyText(reply ?? null);
  const text = message ? message.content : streamed;
  useLayoutEffect(() => {
    const el = scroller?.current;
    if (el && streamed) el.scrollTop = el.scrollHeight;
  }, [streamed, scroller]);
  if (text === null) return null;
  if (!text && !message) return <p className="text-neutral-500">{thinking}</p>;
  return (
    <div data-testid={message ? 'plan-assistant-message' : 'plan-streaming'}>
      <Markdown text={text} />
    </div>
  );
}

function Progress({ plan }: { plan: Plan }) {
  const t = usePlanChatTexts();
  return (
    <section aria-label={t('progress.title')} className="flex flex-col gap-1 text-sm">
      <p>
        {t('progress.title')} <span data-testid="plan-progress">{doneSections(plan)}/5</span>
      </p>
      <ol className="flex flex-wrap gap-2">
        {PLAN_SECTIONS.map((s) => (
          <li
            key={s}
            data-done={plan.progress?.[s] === 'done'}
            className="rounded-full border px-2 py-0.5 data-[done=true]:bg-green-600 data-[done=true]:text-white"
          >
            {t(`section.${s}`)}
          </li>
        ))}
      </ol>
    </section>
  );
}

function FillBar() {
  const [full, setFull] = useState(false);
  useEffect(() => {
    const frame = requestAnimationFrame(() => setFull(true));
    return () => cancelAnimationFrame(frame);
  }, []);
  return (
    <div
      className="h-full bg-neutral-900 dark:bg-white"
      style={{ width: full ? '100%' : '0%', transition: `width ${READY_FILL_MS}ms linear` }}
    />
  );
}

function ReadyCard({ onOpen }: { onOpen: () => void }) {
  const t = usePlanChatTexts();
  const [filling, setFilling] = useState(false);
  useEffect(() => {
    if (!filling) return;
    const timer = setTimeout(onOpen, READY_FILL_MS);
    return () => clearTimeout(timer);
  }, [filling, onOpen]);
  return (
    <section data-testid="plan-ready-card" className="flex flex-col gap-2 rounded-xl border border-neutral-200 p-4 dark:border-neutral-800">
      <h2 className="font-semibold">{t('ready.title')}</h2>
      {filling ? (
        <div
          role="progressbar"
          aria-label={t('ready.preparing')}
          className="h-2 overflow-hidden rounded bg-neutral-200 dark:bg-neutral-800"
        >
          <FillBar />
          <p className="mt-1 text-sm">{t('ready.preparing')}</p>
        </div>
      ) : (
        <Button variant="primary" onClick={() => setFilling(true)}>
          {t('ready.view')}
        </Button>
      )}
    </section>
  );
}

function Composer({ chat, ownAnswer }: { chat: Chat; ownAnswer: boolean }) {
  const t = usePlanChatTexts();
  const [text, setText] = useState('');
  const [image, setImage] = useState<string | null>(null);
  const area = useRef<HTMLTextAreaElement>(null);
  const sendKey = useSendKey();
  useEffect(() => {
    if (ownAnswer) area.current?.focus();
  }, [ownAnswer]);
  const send = async () => {
    const sentText = text;
    const sentImage = image;
    setText('');
    setImage(null);
    const ok = await chat.send(sentText, sentImage ?? undefined);
    if (!ok) {
      setText(sentText);
      setImage(sentImage);
    }
  };
  const attach = async (file: File | undefined) => {
    if (!file) return;
    try {
      setImage(await uploadReferenceImage(file, 'style'));
      toast.success(t('composer.imageAdded'));
    } catch {
      toast.error(t('composer.imageFailed'));
    }
  };
  return (
    <form
      className="flex flex-col gap-2"
      onSubmit={(e) => {
        e.preventDefault();
        void send();
      }}
    >
      <Textarea
        ref={area}
        data-testid="plan-composer"
        value={text}
        rows={2}
        placeholder={ownAnswer ? t('composer.placeholderOwn') : t('composer.placeholder')}
        className="resize-none"
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          const intent = keyIntent(pressOf(e), sendKey, false);
          if (intent === 'primary' || intent === 'secondary') {
            e.preventDefault();
            if (!chat.sending && text.trim()) void send();
          }
        }}
      />
      <div className="flex items-center gap-2">
        <label className="cursor-pointer text-sm underline">
          {t('composer.attach')}
          <input
            type="file"
            accept="image/png,image/jpeg,image/webp"
            className="sr-only"
            onChange={(e) => void attach(e.target.files?.[0])}
          />
        </label>
        <Button type="submit" variant="primary" size="sm" className="ml-auto" disabled={chat.sending || !text.trim()}>
          {t('composer.send')}
        </Button>
      </div>
    </form>
  );
}

export function PlanChatView({ plan, chat, onReview }: { plan: Plan; chat: Chat; onReview: () => void }) {
  const t = usePlanChatTexts();
  const { user } = useAuth();
  const [ownAnswer, setOwnAnswer] = useState(false);
  const scroller = useRef<HTMLDivElement>(null);
  const chatting = plan.status === 'chatting';
  const lastAssistant = [...plan.messages].reverse().find((m) => m.role === 'assistant');
  const streaming = useReplyActive(chat.reply);
  // Once the plan holds the streamed message, it is drawn there under the stream's key.
  const handedOver = plan.messages.some((m) => chat.messageKey(m) === chat.streamKey);
  const showChips = !chat.pending && !streaming && !plan.game_id && chatting;

  useEffect(() => {
    const el = scroller.current;
    el?.scrollTo?.({ top: el.scrollHeight, behavior: 'smooth' });
  }, [plan.messages.length, chat.pending, streaming]);

  return (
    <div className="flex min-h-0 flex-1 flex-col gap-3">
      <div ref={scroller} className="plan-chat-log flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto" data-testid="plan-chat">
        <p className="text-lg font-semibold">{user?.username ? t('greeting.named', { name: user.username }) : t('greeting.plain')}</p>
        <p className="font-medium">{t('intro.lead')}</p>
        <p className="text-neutral-500">{t('intro.body')}</p>
        {/* One keyed list, so the streamed turn can move into its place among the messages. */}
        {[
          ...plan.messages.map((m) =>
            m.role === 'user' ? (
              <UserBubble key={chat.messageKey(m)} message={m} />
            ) : (
              <AssistantTurn key={chat.messageKey(m)} message={m} />
            ),
          ),
          chat.pending && !handedOver ? <UserBubble key="pending" message={chat.pending} /> : null,
          streaming && !handedOver ? (
            <AssistantTurn key={chat.streamKey} reply={chat.reply} scroller={scroller} thinking={t('thinking')} />
          ) : null,
        ]}
        {showChips && lastAssistant?.chips?.length ? (
          <div className="flex flex-wrap gap-2">
            {lastAssistant.chips.map((chip) => (
              <Button key={chip} variant="outline" size="sm" data-testid="plan-chip" onClick={() => void chat.send(chip)}>
                {chip}
              </Button>
            ))}
            <Button variant="ghost" size="sm" onClick={() => setOwnAnswer(true)}>
              {t('writeOwn')}
            </Button>
          </div>
        ) : null}
      </div>
      <Progress plan={plan} />
      {chatting ? <Composer chat={chat} ownAnswer={ownAnswer} /> : <ReadyCard onOpen={onReview} />}
    </div>
  );
}
