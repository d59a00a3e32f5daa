// The plain agent conversation that only bundles built for the browser tests carry: the
// messages, the run's state, a prompt field and the queue, straight from the studio's
// hooks, so the agent core's flows are checked apart from the chat column's rendering.
// Model and server text render as text only.
import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { steerStatus, findNote } from '../studio/agent/steering';
import { englishAgentT, type AgentT } from '../studio/agent/texts';
import type { ChatMessage } from '../studio/agent/types';
import { useStudioChat, useStudioGame, useStudioGeneration, useStudioUI } from '../studio/StudioProvider';

function useAgentT(): AgentT {
  const { t, ready } = useTranslation('studio', { useSuspense: false });
  return (key, vars) => (ready ? t(key, { ...vars, defaultValue: englishAgentT(key, vars) }) : englishAgentT(key, vars));
}

function Card({ message }: { message: ChatMessage }) {
  const meta = message.metadata ?? {};
  const steps = Array.isArray(meta.steps) ? (meta.steps as string[]) : [];
  return (
    <div
      data-testid="run-card"
      data-session={message.session_id ?? ''}
      data-status={String(meta.status ?? '')}
      className="rounded border border-neutral-300 p-2"
    >
      <p className="font-medium">{message.content}</p>
      <p data-testid="run-summary">{String(meta.summary ?? '')}</p>
      {steps.length > 0 ? (
        <ul className="list-disc pl-5 text-sm">
          {steps.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}

function SteerLine({ message }: { message: ChatMessage }) {
  const t = useAgentT();
  const { steeringNotes } = useStudioChat();
  const { isGenerating } = useStudioGeneration();
  const note = findNote(message, steeringNotes);
  if (!note) return null;
  const status = steerStatus(note, { now: Date.now(), runLive: isGenerating, idleSince: null });
  return (
    <span data-testid="steer-status" className="ml-2 text-xs text-neutral-500">
      {t(status.label)}
    </span>
  );
}

function Message({ message }: { message: ChatMessage }) {
  if (message.message_type === 'generation') return <Card message={message} />;
  const system = message.message_type === 'system';
  return (
    <div
      data-testid={system ? 'system-message' : `${message.role}-message`}
      data-error={message.metadata?.system_error ? 'true' : undefined}
    >
      <span className="whitespace-pre-wrap">{message.content}</span>
      {message.metadata?.steering ? <SteerLine message={message} /> : null}
    </div>
  );
}

function RunState() {
  const t = useAgentT();
  const { isGenerating, isCancelling, cancelGeneration } = useStudioGeneration();
  const { isRouting } = useStudioChat();
  const label = isRouting ? t('agent.runRouting') : isGenerating ? t('agent.runWorking') : t('agent.runIdle');
  return (
    <div className="flex items-center gap-2">
      <span role="status" data-testid="run-state" data-running={isGenerating ? 'true' : 'false'}>
        {label}
      </span>
      {isGenerating ? (
        <button type="button" className="rounded border px-2" onClick={() => void cancelGeneration()} disabled={isCancelling}>
          {isCancelling ? t('agent.stopping') : t('agent.stop')}
        </button>
      ) : null}
    </div>
  );
}

function Queue() {
  const t = useAgentT();
  const { messageQueue, removeQueuedMessage } = useStudioChat();
  if (messageQueue.length === 0) return null;
  return (
    <ul aria-label={t('agent.queued')} data-testid="queue">
      {messageQueue.map((item) => (
        <li key={item.id} data-testid="queue-item">
          <span>{item.prompt}</span>
          <button type="button" className="ml-2 underline" onClick={() => removeQueuedMessage(item.id)}>
            {t('agent.removeQueued')}
          </button>
        </li>
      ))}
    </ul>
  );
}

function PromptField() {
  const t = useAgentT();
  const { sendMessage } = useStudioChat();
  const { isPromptLocked } = useStudioGame();
  const [text, setText] = useState('');
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const prompt = text.trim();
    if (!prompt) return;
    setText('');
    void sendMessage(prompt, { source: 'chat-input', runMode: 'agent', planFirst: false });
  };
  return (
    <form onSubmit={submit} className="flex gap-2">
      <label className="sr-only" htmlFor="studio-prompt">
        {t('agent.promptLabel')}
      </label>
      <textarea
        id="studio-prompt"
        value={text}
        onChange={(e) => setText(e.target.value)}
        disabled={isPromptLocked}
        className="min-h-16 flex-1 rounded border p-2"
      />
      <button type="submit" className="rounded border px-3">
        {t('agent.send')}
      </button>
    </form>
  );
}

function ErrorBanner() {
  const { errorBanner, dismissErrorBanner } = useStudioUI();
  if (!errorBanner) return null;
  return (
    <div role="alert" data-testid="error-banner" onClick={dismissErrorBanner}>
      {errorBanner.message}
    </div>
  );
}

export function PlainConversation() {
  const t = useAgentT();
  const { currentGame, gameLoadError, retryGameLoad } = useStudioGame();
  const { messages } = useStudioChat();
  const { showCrashModal } = useStudioUI();
  if (gameLoadError) {
    return (
      <div role="alert">
        <p>{gameLoadError === 'network' ? t('agent.loadErrorNetwork') : t('agent.loadErrorServer')}</p>
        <button type="button" className="underline" onClick={retryGameLoad}>
          {t('agent.retry')}
        </button>
      </div>
    );
  }
  return (
    <>
      <h1 className="text-xl font-semibold">{currentGame?.name ?? ''}</h1>
      <RunState />
      <ErrorBanner />
      {showCrashModal ? <div data-testid="crash-dialog" role="dialog" /> : null}
      <section aria-label="conversation" data-testid="conversation" className="flex flex-col gap-2">
        {currentGame === null && messages.length === 0 ? <p>{t('agent.loading')}</p> : null}
        {messages.map((m, i) => (
          <Message key={m.id ?? `local-${i}`} message={m} />
        ))}
      </section>
      <Queue />
      <PromptField />
    </>
  );
}
