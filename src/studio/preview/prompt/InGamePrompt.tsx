// The prompt over the game: an idle pill, the open prompt box and a status chip that
// follows the run it started.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useStudioText } from '../../layout/texts';
import type { PromptController } from './useStudioPromptController';

const MAX_CHARS = 4000;
const PILL_SHOWN_MS = 3500;
const CHIP_SHRINK_MS = 6000;

export interface InGamePromptProps {
  controller: PromptController;
  open: boolean;
  onOpen: () => void;
  onClose: () => void;
  onShowChat: (draft: string) => void;
  /** Loads the newer build ("Play it"), when one can be loaded. */
  onPlayIt?: () => void;
  failedAction?: { label: string; run: () => void };
  phone?: boolean;
}

function StatusRow({
  controller,
  compact,
  onPlayIt,
  failedAction,
  onShowChat,
}: Pick<InGamePromptProps, 'controller' | 'onPlayIt' | 'failedAction'> & { compact: boolean; onShowChat: () => void }) {
  const tx = useStudioText();
  const { phase } = controller;
  if (phase === 'sending') return <p role="status">{tx('prompt.sending', 'Sending…')}</p>;
  if (phase === 'working') {
    return (
      <div role="status" className="flex flex-col gap-1" data-testid="prompt-working">
        <p className="flex gap-2">
          <span className="flex-1 truncate">
            {controller.queued
              ? tx('prompt.queued', 'Your change is next in line')
              : controller.action || tx('prompt.working', 'Working on your change')}
          </span>
          {controller.progress !== null ? <span className="tabular-nums">{controller.progress}%</span> : null}
        </p>
        {!compact && controller.detail ? <p className="text-xs text-neutral-400">{controller.detail}</p> : null}
        <div
          className="h-1 overflow-hidden rounded bg-neutral-700"
          data-testid="prompt-progress"
          data-determinate={controller.progress !== null ? 'true' : 'false'}
        >
          {controller.progress !== null ? (
            <div className="h-full bg-violet-400" style={{ width: `${controller.progress}%` }} />
          ) : (
            <div className="h-full w-1/3 animate-pulse bg-violet-400" />
          )}
        </div>
      </div>
    );
  }
  if (phase === 'done') {
    return (
      <p role="status" className="flex items-center gap-2">
        <span className="flex-1">{tx('prompt.done', 'Your change is ready')}</span>
        {onPlayIt ? (
          <button type="button" className="rounded bg-white px-2 text-neutral-900" onClick={onPlayIt}>
            {tx('prompt.playIt', 'Play it')}
          </button>
        ) : null}
        <button type="button" className="underline" onClick={controller.dismiss}>
          {tx('notice.dismiss', 'Dismiss')}
        </button>
      </p>
    );
  }
  if (phase === 'error') {
    return (
      <p role="alert" className="flex items-center gap-2">
        <span className="flex-1">{tx('prompt.loadFailed', "This game didn't load")}</span>
        <button type="button" className="underline" onClick={controller.retry}>
          {tx('prompt.tryAgain', 'Try again')}
        </button>
      </p>
    );
  }
  if (phase === 'failed') {
    return (
      <p role="alert" className="flex items-center gap-2" data-testid="prompt-failed">
        <span className="flex-1">{tx('prompt.failed', "That change didn't go through")}</span>
        <button type="button" className="underline" onClick={failedAction?.run ?? onShowChat}>
          {failedAction?.label ?? tx('prompt.showChat', 'Show chat')}
        </button>
        <button type="button" className="underline" onClick={controller.dismiss}>
          {tx('notice.dismiss', 'Dismiss')}
        </button>
      </p>
    );
  }
  return null;
}

function useTimedFlag(ms: number, resetKey: unknown): boolean {
  const [on, setOn] = useState(true);
  useEffect(() => {
    setOn(true);
    const timer = setTimeout(() => setOn(false), ms);
    return () => clearTimeout(timer);
  }, [ms, resetKey]);
  return on;
}

export function InGamePrompt(props: InGamePromptProps) {
  const tx = useStudioText();
  const { controller, open } = props;
  const [draft, setDraft] = useState('');
  const [hovered, setHovered] = useState(false);
  const field = useRef<HTMLTextAreaElement | null>(null);
  const active =
    controller.phase === 'sending' || controller.phase === 'working' || controller.phase === 'done' || controller.phase === 'failed';
  const pillShown = useTimedFlag(PILL_SHOWN_MS, active || open);
  const chipFull = useTimedFlag(CHIP_SHRINK_MS, controller.phase);
  const busy = controller.phase === 'loading' || controller.phase === 'sending';

  useEffect(() => {
    if (open) field.current?.focus();
  }, [open]);

  const submit = async () => {
    const text = draft;
    if (!text.trim() || busy) return;
    props.onClose();
    if (await controller.send(text)) setDraft('');
  };
  const onKey = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    e.stopPropagation();
    if (e.key === 'Escape') return props.onClose();
    if (e.key !== 'Enter' || e.nativeEvent.isComposing) return;
    if (e.metaKey || e.ctrlKey || e.altKey) {
      e.preventDefault();
      const el = e.currentTarget;
      const at = el.selectionStart ?? draft.length;
      setDraft(`${draft.slice(0, at)}\n${draft.slice(el.selectionEnd ?? at)}`.slice(0, MAX_CHARS));
      return;
    }
    if (e.shiftKey) return;
    e.preventDefault();
    void submit();
  };
  const showChat = () => {
    props.onShowChat(draft);
    setDraft('');
  };

  const shell =
    'pointer-events-auto absolute bottom-4 left-1/2 z-20 -translate-x-1/2 rounded-lg bg-neutral-900/95 text-sm text-white shadow-lg';
  if (open) {
    return (
      <div
        role="dialog"
        aria-label={tx('prompt.ask', 'Ask for a change')}
        className={`${shell} flex w-[min(560px,92%)] flex-col gap-2 p-3`}
        data-testid="in-game-prompt"
      >
        {active ? (
          <StatusRow controller={controller} compact onPlayIt={props.onPlayIt} failedAction={props.failedAction} onShowChat={showChat} />
        ) : null}
        <textarea
          ref={field}
          rows={1}
          maxLength={MAX_CHARS}
          value={draft}
          placeholder={tx('prompt.placeholder', 'Describe a change to your game')}
          aria-label={tx('prompt.ask', 'Ask for a change')}
          className="max-h-36 min-h-9 resize-none overflow-y-auto rounded bg-neutral-800 p-2 text-white"
          style={{ height: `${Math.min(6, draft.split('\n').length) * 1.5 + 0.75}rem` }}
          onChange={(e) => setDraft(e.target.value)}
          onKeyDown={onKey}
        />
        <div className="flex items-center gap-2 text-xs">
          {!props.phone ? (
            <span className="flex-1 text-neutral-400">{tx('prompt.hint', 'Enter to send · Esc to close')}</span>
          ) : (
            <span className="flex-1" />
          )}
          <button type="button" className="underline" onClick={showChat}>
            {tx('prompt.showChat', 'Show chat')}
          </button>
          <button type="button" className="underline" onClick={props.onClose}>
            {tx('prompt.close', 'Close')}
          </button>
          <button
            type="button"
            className="rounded bg-white px-2 py-1 text-neutral-900 disabled:opacity-50"
            disabled={!draft.trim() || busy}
            onClick={() => void submit()}
          >
            {tx('inGamePrompt.send', 'Send')}
          </button>
        </div>
      </div>
    );
  }
  if (active) {
    const small = (controller.phase === 'sending' || controller.phase === 'working') && !chipFull && !hovered;
    return (
      <div
        className={`${shell} flex flex-col gap-2 p-3 ${small ? 'max-w-[280px]' : 'w-[min(480px,92%)]'}`}
        data-testid="prompt-chip"
        data-phase={controller.phase}
        onMouseEnter={() => setHovered(true)}
        onMouseLeave={() => setHovered(false)}
        onFocus={() => setHovered(true)}
        onBlur={() => setHovered(false)}
      >
        <StatusRow
          controller={controller}
          compact={small}
          onPlayIt={props.onPlayIt}
          failedAction={props.failedAction}
          onShowChat={showChat}
        />
        {controller.phase === 'working' && !small ? (
          <div className="flex gap-2 text-xs">
            <button type="button" className="underline" onClick={props.onOpen}>
              {tx('prompt.ask', 'Ask for a change')}
            </button>
            <button type="button" className="underline" onClick={showChat}>
              {tx('prompt.showChat', 'Show chat')}
            </button>
          </div>
        ) : null}
      </div>
    );
  }
  const full = pillShown || hovered;
  return (
    <div
      className={`${shell} flex items-center gap-2 px-3 py-1`}
      data-testid="prompt-pill"
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      <button
        type="button"
        title={tx('prompt.askKey', 'Ask for a change (/)')}
        onClick={props.onOpen}
        onFocus={() => setHovered(true)}
        onBlur={() => setHovered(false)}
      >
        {full ? tx('prompt.askIdle', 'Ask for a change…') : '…'} {full ? <kbd className="rounded bg-neutral-700 px-1">/</kbd> : null}
      </button>
      {full ? (
        <button type="button" className="underline" onClick={showChat}>
          {tx('prompt.showChat', 'Show chat')}
        </button>
      ) : null}
    </div>
  );
}
