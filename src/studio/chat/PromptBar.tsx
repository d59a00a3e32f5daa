// The studio's prompt bar: a growing text area with the per-game draft, attachments,
// the run-mode and tier pickers, suggestions, the context gauge and one action button
// whose meaning follows the agent's state (send, steer, queue, stop, save an edit).
// Without a game and without pickers it is the plain composer of a page that starts one:
// no draft kept, no attachments or mode pickers, only the text, voice and the action.
import { forwardRef, useCallback, useEffect, useImperativeHandle, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import type { SendOptions } from '../core/dispatch';
import { canvasSelection } from '../canvas/selection';
import type { ContextUsage, QueueItem } from '../agent/types';
import { Menu } from '../../components/kit/overlay/Menu';
import { AttachmentPickers } from './AttachmentPickers';
import { AttachmentTray } from './AttachmentTray';
import { ContextGauge } from './ContextGauge';
import { ModePickers, type ModeState } from './ModePickers';
import {
  actionState,
  addParagraph,
  appendText,
  canSteer,
  keyIntent,
  MAX_TEXT_HEIGHT,
  sendAllowed,
  sendRoute,
  STOP_ARM_MS,
  menuShortcuts,
  pressOf,
  type ActionState,
} from './promptRules';
import { ReferenceGamePicker } from './ReferenceGamePicker';
import { restoredReferences } from './referenceGames';
import { attachmentOptions, useAttachments } from './useAttachments';
import { VoiceRecorder } from './VoiceRecorder';
import { usePromptText, useSendKey } from './usePromptText';
import { useGrowingArea } from './useGrowingArea';
import { MicIcon } from '../../components/kit/icons';

export interface PromptBarHandle {
  fillPrompt(text: string): void;
  appendPrompt(text: string): void;
  addSuggestion(text: string): void;
  attachScreenshot(dataUrl: string): void;
}

export interface PromptBarProps {
  /** The game written to; none on a page that starts one (then no draft is kept). */
  gameId: number | null;
  /** Attachments, borrowed games and the run-mode and tier pickers; on unless turned off. */
  pickers?: boolean;
  /** The text the bar opens with when it keeps no draft. */
  initialText?: string;
  /** The send button's own words in place of "Send". */
  submitLabel?: string;
  placeholder?: string;
  running: boolean;
  loading: boolean;
  cancelling: boolean;
  remixSetup: boolean;
  steerOnSend: boolean;
  disabled: boolean;
  modes: ModeState;
  suggestions: string[];
  showSuggestions: boolean;
  contextUsage: ContextUsage | null;
  developerMode: boolean;
  isCompacting: boolean;
  editingQueueItem: QueueItem | null;
  onSubmit(text: string, options: SendOptions): void;
  onCancel(): void;
  onQueueMessage(text: string, options: SendOptions): void;
  onSendNote?(text: string): Promise<boolean>;
  onSteer?(text: string, options: SendOptions): Promise<boolean>;
  onCancelEdit(): void;
  onConfirmEdit(text: string, options: SendOptions): void;
  onCompactNow(): void;
  onCaptureConsoleLogs?(): Promise<string>;
  /** The game's organization and engine: which of the user's games it may borrow from. */
  referenceScope: { organizationId: number | null; engineKind: string | null };
}

function useStopArmed(state: ActionState): boolean {
  const [armed, setArmed] = useState(false);
  useEffect(() => {
    setArmed(false);
    if (state !== 'stop') return;
    const id = setTimeout(() => setArmed(true), STOP_ARM_MS);
    return () => clearTimeout(id);
  }, [state]);
  return armed;
}

interface ActionButtonSpec {
  label: string;
  state: ActionState;
  disabled: boolean;
  title: string;
  onClick?: () => void;
}

function actionButton({ label, state, disabled, title, onClick }: ActionButtonSpec) {
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={disabled}
      aria-label={label}
      title={title}
      data-state={state}
      data-testid="prompt-action"
      className="whitespace-nowrap rounded-full bg-fg px-4 py-1.5 text-sm text-background disabled:opacity-40"
    >
      {label}
    </button>
  );
}

function MenuChoice({ title, detail, keys }: { title: string; detail: string; keys: string | null }) {
  return (
    <span className="flex items-start gap-3">
      <span className="flex-1">
        <span className="block text-sm">{title}</span>
        <span className="block text-xs text-muted-foreground">{detail}</span>
      </span>
      {keys && <kbd className="text-xs text-muted-foreground">{keys}</kbd>}
    </span>
  );
}

export const PromptBar = forwardRef<PromptBarHandle, PromptBarProps>(function PromptBar(p, ref) {
  const { t } = useTranslation('studio');
  const editing = p.editingQueueItem !== null;
  const notify = useCallback((message: string) => void toast.error(message), []);
  const att = useAttachments(t, notify);
  const { text, setText, hold } = usePromptText(p.gameId, editing, (games) => att.restoreGames(restoredReferences(games)), p.initialText);
  const pickers = p.pickers !== false;
  const sendKey = useSendKey();
  const area = useRef<HTMLTextAreaElement | null>(null);
  const [picking, setPicking] = useState(false);
  const [voiceOpen, setVoiceOpen] = useState(false);
  const pickerScope = useMemo(
    () =>
      p.gameId === null
        ? null
        : { gameId: p.gameId, organizationId: p.referenceScope.organizationId, engineKind: p.referenceScope.engineKind },
    [p.gameId, p.referenceScope.organizationId, p.referenceScope.engineKind],
  );

  // A queue item being edited fills the bar; the draft comes back when the edit ends.
  const draftBeforeEdit = useRef<string | null>(null);
  useEffect(() => {
    if (p.editingQueueItem) {
      draftBeforeEdit.current ??= text;
      setText(p.editingQueueItem.prompt);
    } else if (draftBeforeEdit.current !== null) {
      setText(draftBeforeEdit.current);
      draftBeforeEdit.current = null;
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [p.editingQueueItem?.id]);

  useEffect(() => att.clearForGame(), [p.gameId]); // eslint-disable-line react-hooks/exhaustive-deps

  useGrowingArea(area, text, MAX_TEXT_HEIGHT);

  const focusEnd = () =>
    requestAnimationFrame(() => {
      const el = area.current;
      if (!el) return;
      el.focus();
      el.setSelectionRange(el.value.length, el.value.length);
    });
  const textRef = useRef(text);
  textRef.current = text;
  useImperativeHandle(
    ref,
    () => ({
      fillPrompt: (value) => (setText(value), focusEnd()),
      appendPrompt: (value) => (setText(appendText(textRef.current, value)), focusEnd()),
      addSuggestion: (value) => (setText(addParagraph(textRef.current, value)), focusEnd()),
      attachScreenshot: att.attachScreenshot,
    }),
    [setText, att.attachScreenshot],
  );

  const hasContent = text.trim() !== '' || att.hasAny;
  const steerable = canSteer({
    running: p.running,
    steerOnSend: p.steerOnSend,
    hasSteerHandler: Boolean(p.onSteer),
    remixSetup: p.remixSetup,
  });
  const state = actionState({ editing, running: p.running, hasContent, canSteer: steerable, remixSetup: p.remixSetup });
  const armed = useStopArmed(state);
  const allowed = sendAllowed({
    state,
    text,
    hasContent,
    uploadsPending: att.pending,
    held: hold !== null,
    loading: p.loading,
    disabled: p.disabled,
    mediaWithoutGame: false,
  });

  const options = async (): Promise<SendOptions> => {
    const o: SendOptions = { ...attachmentOptions(att), runMode: p.modes.runMode, planFirst: p.modes.runMode === 'plan' };
    if (p.modes.tier) o.tier = p.modes.tier;
    if (p.modes.runMode === 'canvas') {
      // Canvas prompts carry the art picked on the Canvas view of this game.
      const picked = canvasSelection.get();
      o.canvasSelection = picked.gameId === p.gameId ? picked.paths : [];
    }
    if (p.onCaptureConsoleLogs) {
      const logs = await p.onCaptureConsoleLogs().catch(() => '');
      if (logs) o.consoleLogs = logs;
    }
    return o;
  };

  const clearBar = () => {
    setText('');
    att.clear();
  };

  const act = async (intent: 'primary' | 'secondary', route0?: 'note' | 'queue') => {
    if (state === 'stop') {
      if (armed && !p.cancelling) p.onCancel();
      return;
    }
    if (!allowed) return;
    const route = route0 ?? sendRoute(state, intent, Boolean(p.onSendNote), false);
    const body = text.trim();
    const o = await options();
    switch (route) {
      case 'confirm-edit':
        p.onConfirmEdit(body, { ...o, source: 'queued-edit' });
        return;
      case 'steer': {
        // Borrowed games only go with a new prompt; a running build cannot take them.
        if (att.games.length) return void toast(t('refGames.steerRefused'));
        setText('');
        const ok = await p.onSteer!(body, o);
        if (!ok && !textRef.current.trim()) setText(body);
        if (ok) att.clear();
        return;
      }
      case 'note': {
        const ok = await p.onSendNote!(body);
        if (ok) setText('');
        return;
      }
      case 'queue':
        p.onQueueMessage(body, o);
        clearBar();
        return;
      default:
        p.onSubmit(body, o);
        clearBar();
    }
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    const intent = keyIntent(pressOf(e), sendKey, editing);
    if (intent === 'cancel-edit') {
      e.preventDefault();
      p.onCancelEdit();
    } else if (intent === 'primary' || intent === 'secondary') {
      e.preventDefault();
      void act(p.running ? intent : 'primary');
    }
  };

  const label = {
    edit: t('prompt.saveChanges'),
    steer: t('steer.sendTooltip'),
    queue: t('prompt.queueMessage'),
    send: p.submitLabel ?? t('prompt.send'),
    stop: p.cancelling ? t('prompt.stopping') : t('prompt.stop'),
  }[state];
  const usage = p.contextUsage;
  const shortcuts = menuShortcuts(sendKey);

  return (
    <div className="border-t border-border p-3" data-composer-part="prompt" data-pickers={pickers}>
      {p.showSuggestions && !voiceOpen && p.suggestions.length > 0 && (
        <div className="mb-2 flex gap-2 overflow-x-auto" role="list" aria-label={t('prompt.suggestions')}>
          {p.suggestions.map((s) => (
            <button
              key={s}
              type="button"
              role="listitem"
              onClick={() => (setText(addParagraph(textRef.current, s)), focusEnd())}
              className="shrink-0 rounded-full border border-border px-3 py-1 text-xs"
            >
              {s}
            </button>
          ))}
        </div>
      )}
      {editing && (
        <div className="mb-2 flex items-center gap-2 text-xs" data-testid="editing-pill">
          <span className="rounded-full bg-pill px-2 py-0.5">{t('prompt.editingQueued')}</span>
          <button type="button" onClick={p.onCancelEdit}>
            {t('prompt.cancelEdit')}
          </button>
        </div>
      )}
      <AttachmentTray att={att} />
      {voiceOpen && (
        <VoiceRecorder onText={(said) => (setText(appendText(textRef.current, said)), focusEnd())} onClose={() => setVoiceOpen(false)} />
      )}
      {pickers && pickerScope && (
        <ReferenceGamePicker open={picking} onOpenChange={setPicking} scope={pickerScope} attached={att.games} onPick={att.addGame} />
      )}
      <div
        className="rounded-2xl border border-border bg-elevated p-2"
        onDragOver={(e) => e.preventDefault()}
        onDrop={(e) => {
          e.preventDefault();
          const dropped = [...e.dataTransfer.files];
          if (dropped.length && pickers) att.addAssets(dropped);
        }}
      >
        <textarea
          ref={area}
          value={text}
          rows={1}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={onKeyDown}
          placeholder={p.placeholder}
          aria-label={t('prompt.label')}
          disabled={p.disabled}
          className="max-h-[220px] w-full resize-none bg-transparent px-2 py-1 text-sm outline-none"
        />
        {/* The tools wrap onto a second row in a narrow column; the send button keeps its place. */}
        <div className="flex items-end gap-2" data-testid="prompt-toolbar">
          <div className="flex min-w-0 flex-1 flex-wrap items-center gap-1">
            {pickers && (
              <>
                <AttachmentPickers att={att} />
                {pickerScope && (
                  <button
                    type="button"
                    onClick={() => setPicking(true)}
                    className="whitespace-nowrap rounded-full px-2 py-1 text-xs hover:bg-pill"
                    data-testid="use-my-games"
                  >
                    {t('refGames.title')}
                  </button>
                )}
              </>
            )}
            <button
              type="button"
              onClick={() => setVoiceOpen(true)}
              disabled={voiceOpen}
              aria-label={t('voice.mode')}
              title={t('voice.mode')}
              className="rounded-full px-2 py-1 text-sm hover:bg-pill disabled:opacity-40"
              data-testid="voice-mode"
            >
              <MicIcon />
            </button>
            {pickers && <ModePickers modes={p.modes} />}
            {p.developerMode && usage?.window_tokens ? (
              <ContextGauge usage={usage} running={p.running} compacting={p.isCompacting} onCompact={p.onCompactNow} />
            ) : null}
          </div>
          <div className="shrink-0">
            {state === 'queue' && p.onSendNote ? (
              <Menu
                label={label}
                trigger={actionButton({ label, state, disabled: !allowed, title: label })}
                items={[
                  {
                    key: 'note',
                    label: <MenuChoice title={t('prompt.noteNow')} detail={t('prompt.noteNowDetail')} keys={shortcuts.note} />,
                    onSelect: () => void act('secondary', 'note'),
                  },
                  {
                    key: 'queue',
                    label: <MenuChoice title={t('prompt.queueAfter')} detail={t('prompt.queueAfterDetail')} keys={shortcuts.queue} />,
                    onSelect: () => void act('primary', 'queue'),
                  },
                ]}
              />
            ) : (
              actionButton({
                label,
                state,
                onClick: () => void act('primary'),
                disabled: state === 'stop' ? !armed || p.cancelling : !allowed,
                title: state === 'stop' ? t('prompt.stopTooltip') : label,
              })
            )}
          </div>
        </div>
      </div>
      {hold && (
        <div role="status" className="mt-2 text-xs text-failed" data-testid="prompt-held">
          {hold.message ?? t('chatMessages.promptBlocked')} {t('chatMessages.promptBlockedHint')}
        </div>
      )}
    </div>
  );
});
