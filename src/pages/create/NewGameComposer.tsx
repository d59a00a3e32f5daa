// The new-game composer: one prompt, a run mode and model tier, the attachments and
// voice input it shares with the studio's prompt bar, and the hand-off other pages
// leave for it.
import { forwardRef, useCallback, useEffect, useImperativeHandle, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router-dom';
import { toast } from 'sonner';
import { useAuth } from '../../auth/AuthProvider';
import { useLocaleNavigate } from '../../lib/i18n/useLocaleNavigate';
import { localStore, StorageKey } from '../../lib/storage';
import { Markdown } from '../../components/Markdown';
import { Button, Select, Textarea } from '../../components/kit';
import { prefersReducedMotion } from '../../components/kit/overlay/presence';
import type { TierUser } from '../../studio/agent/runModes';
import { AttachmentPickers } from '../../studio/chat/AttachmentPickers';
import { AttachmentTray } from '../../studio/chat/AttachmentTray';
import { appendText, keyIntent, pressOf } from '../../studio/chat/promptRules';
import { attachmentOptions, useAttachments } from '../../studio/chat/useAttachments';
import { useGrowingArea } from '../../studio/chat/useGrowingArea';
import { useSendKey } from '../../studio/chat/usePromptText';
import { VoiceRecorder } from '../../studio/chat/VoiceRecorder';
import { DASHBOARD_TIER_KEY, dashboardTier, showsMicrophone, submitLabelKey, withHanded } from './composerRules';
import { uploadConceptImage, usableImageAddress } from './conceptImage';
import { EXAMPLE_PROMPT_KEYS, useWorkshopTexts } from './createTexts';
import { createBandState, NO_HANDED, readHandoff, type HandedAttachments } from './exploreHandoff';
import { HandedTray } from './HandedTray';
import { OpenPlanStrip } from './OpenPlanStrip';
import { studioHandoff } from '../../studio/studioHandoff';
import { useComposerSubmit, type ComposerMode } from './useComposerSubmit';
import { useTypingPlaceholder } from './useTypingPlaceholder';
import { CompassIcon, MicIcon } from '../../components/kit/icons';

/** The box grows with its text up to this height. */
const MAX_TEXT_HEIGHT = 160;

export interface ComposerSeed {
  text: string;
  key: string;
  styleImageSrc: string | null;
}

export interface ComposerHandle {
  focus(options?: { scroll?: boolean }): void;
}

interface Props {
  seed?: ComposerSeed | null;
  /** The create band: a send opens the create home with the prompt and its options instead. */
  opensCreate?: boolean;
  readHandoff?: boolean;
  hasGames?: boolean;
  menuPlacement?: 'up' | 'down';
}

interface HandoffSetters {
  setText(t: string): void;
  setMode(m: ComposerMode): void;
  setTier(tier: string): void;
  setBusy(b: boolean): void;
  setHanded(h: HandedAttachments): void;
}

/** Reads the hand-off once per mount and, with a concept image, starts the studio at once. */
function useHandoff(enabled: boolean, { setText, setMode, setTier, setBusy, setHanded }: HandoffSetters) {
  const location = useLocation();
  const routerNavigate = useNavigate();
  const navigate = useLocaleNavigate();
  const done = useRef(false);
  useEffect(() => {
    if (!enabled || done.current) return;
    done.current = true;
    const { handoff, rest } = readHandoff(location.state);
    if (location.state) routerNavigate(location.pathname + location.search + location.hash, { replace: true, state: rest });
    if (handoff.welcomeMessage) toast.success(handoff.welcomeMessage);
    if (handoff.runMode) setMode(handoff.runMode);
    if (handoff.tier) setTier(handoff.tier);
    if (handoff.prompt && !handoff.styleImageSrc) setText(handoff.prompt);
    if (!handoff.prompt || !handoff.styleImageSrc) return setHanded(handoff.handed);
    const { prompt, styleImageSrc } = handoff;
    const runMode = handoff.runMode ?? 'agent';
    setBusy(true);
    void (async () => {
      const uploaded = await uploadConceptImage(styleImageSrc);
      const sent = withHanded({ styleRefs: uploaded ? [uploaded] : [], assetIds: [] }, handoff.handed);
      const options = { runMode, styleReferenceUrls: sent.styleRefs, omniReferenceUrl: sent.omniRef, assetIds: sent.assetIds };
      navigate('/studio', { state: studioHandoff(prompt, { ...options, tier: handoff.tier ?? undefined }) });
    })();
    // Once per mount by design.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}

/** The model tier of a new game: remembered under the dashboard key once picked. */
function useDashboardTier() {
  const { user } = useAuth();
  const [remembered, setRemembered] = useState(() => localStore.get(DASHBOARD_TIER_KEY));
  const [handed, setHanded] = useState<string | null>(null);
  const { tiers, tier } = dashboardTier(user as TierUser | null, handed, remembered);
  const pick = (key: string) => {
    localStore.set(DASHBOARD_TIER_KEY, key);
    setRemembered(key);
    setHanded(null);
  };
  return { tiers, tier, pick, setHanded };
}

export const NewGameComposer = forwardRef<ComposerHandle, Props>(function NewGameComposer(props, ref) {
  const t = useWorkshopTexts();
  const { t: studioT } = useTranslation('studio', { useSuspense: false });
  const area = useRef<HTMLTextAreaElement>(null);
  // The draft outlives the page: a prompt the studio could not start comes back here too.
  const [text, setTextState] = useState(() => localStore.get(StorageKey.dashboardInputDraft) ?? '');
  const setText = (value: string) => {
    setTextState(value);
    if (value) localStore.set(StorageKey.dashboardInputDraft, value);
    else localStore.remove(StorageKey.dashboardInputDraft);
  };
  const textRef = useRef(text);
  textRef.current = text;
  const [mode, setMode] = useState<ComposerMode>('agent');
  const tier = useDashboardTier();
  const notify = useCallback((message: string) => void toast.error(message), []);
  const sendKey = useSendKey();
  const att = useAttachments(studioT as (key: string, vars?: Record<string, unknown>) => string, notify);
  const [voiceOpen, setVoiceOpen] = useState(false);
  // A picked concept's picture: uploaded as a style reference when the prompt is sent.
  const [pageImage, setPageImage] = useState<string | null>(null);
  const [preparing, setPreparing] = useState(false);
  const [autoStarting, setAutoStarting] = useState(false);
  const [handed, setHanded] = useState<HandedAttachments>(NO_HANDED);
  const { status, guide, dismissGuide, blocked, submit, availability } = useComposerSubmit();
  const navigate = useLocaleNavigate();
  const examples = useMemo(() => EXAMPLE_PROMPT_KEYS.map((key) => t(key)).filter((x) => x.trim() !== ''), [t]);
  const placeholder = useTypingPlaceholder({
    target: area,
    active: text === '',
    prefix: t('composer.typingPrefix'),
    examples,
    fallback: t('composer.placeholder'),
  });
  useGrowingArea(area, text, MAX_TEXT_HEIGHT);

  const focus = (options?: { scroll?: boolean }) => {
    const el = area.current;
    if (!el) return;
    if (options?.scroll) el.scrollIntoView({ block: 'center', behavior: prefersReducedMotion() ? 'instant' : 'smooth' });
    el.focus({ preventScroll: true });
  };
  useImperativeHandle(ref, () => ({ focus }));
  useHandoff(!!props.readHandoff, { setText, setMode, setTier: tier.setHanded, setBusy: setAutoStarting, setHanded });

  useEffect(() => {
    if (!props.seed) return;
    setText(props.seed.text);
    setPageImage(props.seed.styleImageSrc);
    focus({ scroll: true });
  }, [props.seed]);

  const busy = status === 'submitting' || status === 'thinking' || autoStarting || preparing;
  const sendable = !busy && !att.pending && text.trim() !== '';
  // The draft goes only once a send is accepted: a refused or failed one, or a guide
  // card, leaves the typed text in the box and it must survive a reload.
  const send = async (value = text, uiSource?: 'proposal') => {
    if (!uiSource && !sendable) return;
    const o = attachmentOptions(att);
    if (props.opensCreate) {
      const options = {
        runMode: mode,
        styleRefs: o.styleReferenceUrls,
        omniRef: o.omniReferenceUrl ?? undefined,
        assetIds: o.assetIds,
        tier: tier.tier ?? undefined,
      };
      navigate('/create', { state: createBandState(value, options) });
      return;
    }
    let refs = o.styleReferenceUrls;
    if (pageImage && !uiSource) {
      setPreparing(true);
      const uploaded = await uploadConceptImage(pageImage);
      setPreparing(false);
      if (uploaded) refs = [...refs, uploaded];
    }
    const sent = withHanded({ styleRefs: refs, omniRef: o.omniReferenceUrl ?? undefined, assetIds: o.assetIds }, handed);
    const accepted = await submit(value, { ...sent, runMode: uiSource ? 'auto' : mode, tier: tier.tier ?? undefined, uiSource });
    if (!accepted) return;
    localStore.remove(StorageKey.dashboardInputDraft);
    att.clear();
    setHanded(NO_HANDED);
  };
  const pageImageUrl = pageImage ? usableImageAddress(pageImage, location.origin)?.href : undefined;

  return (
    <div className="flex w-full flex-col gap-3" data-testid="new-game-composer">
      {props.hasGames === false && availability.readable ? <OpenPlanStrip /> : null}
      <form
        className={busy ? 'pointer-events-none flex flex-col gap-2 opacity-60' : 'flex flex-col gap-2'}
        aria-busy={busy}
        onSubmit={(e) => {
          e.preventDefault();
          void send();
        }}
        onDragOver={(e) => e.preventDefault()}
        onDrop={(e) => {
          e.preventDefault();
          const dropped = [...e.dataTransfer.files];
          if (dropped.length && !busy) att.addAssets(dropped);
        }}
      >
        <HandedTray handed={handed} onChange={setHanded} ownCharacter={att.references.some((r) => r.kind === 'omni')} />
        <AttachmentTray att={att} />
        {voiceOpen && (
          <VoiceRecorder
            onText={(said) => (setText(appendText(textRef.current, said)), area.current?.focus())}
            onClose={() => setVoiceOpen(false)}
          />
        )}
        <label htmlFor="new-game-prompt" className="sr-only">
          {t('composer.label')}
        </label>
        <Textarea
          id="new-game-prompt"
          ref={area}
          data-testid="new-game-prompt"
          value={text}
          disabled={busy}
          rows={3}
          placeholder={placeholder}
          className="max-h-[160px] resize-none p-3 text-base"
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            const intent = keyIntent(pressOf(e), sendKey, false);
            if (intent !== 'primary' && intent !== 'secondary') return;
            e.preventDefault();
            void send();
          }}
        />
        <div className="flex flex-wrap items-center gap-2">
          <label className="flex items-center gap-1 text-sm">
            <span>{t('composer.mode')}</span>
            <Select
              data-testid="run-mode"
              value={mode}
              disabled={busy}
              onValueChange={(value) => setMode(value as ComposerMode)}
              options={[
                { value: 'agent', label: t('composer.mode.agent') },
                { value: 'plan', label: t('composer.mode.plan') },
                { value: 'auto', label: t('composer.mode.auto') },
              ]}
            />
          </label>
          {tier.tiers && tier.tier ? (
            <label className="flex items-center gap-1 text-sm">
              <span>{t('composer.tier')}</span>
              <Select
                data-testid="new-game-tier"
                value={tier.tier}
                disabled={busy}
                onValueChange={tier.pick}
                options={tier.tiers.map((entry) => ({ value: entry.key, label: entry.label }))}
              />
            </label>
          ) : null}
          <AttachmentPickers att={att} />
          {pageImageUrl ? (
            <span className="flex items-center gap-1" data-testid="composer-page-image">
              <img src={pageImageUrl} alt="" className="h-9 w-9 rounded object-cover" />
              <Button variant="ghost" size="xs" onClick={() => setPageImage(null)}>
                {t('composer.removeImage')}
              </Button>
            </span>
          ) : null}
          {showsMicrophone(text) ? (
            <Button
              type="button"
              variant="primary"
              data-testid="voice-mode"
              aria-label={studioT('voice.mode')}
              title={studioT('voice.mode')}
              disabled={busy || voiceOpen}
              onClick={() => setVoiceOpen(true)}
              className="ml-auto"
            >
              <MicIcon />
            </Button>
          ) : (
            <Button type="submit" variant="primary" data-testid="new-game-submit" data-mode={mode} disabled={!sendable} className="ml-auto">
              {t(submitLabelKey(mode))}
            </Button>
          )}
        </div>
      </form>
      {status === 'thinking' ? (
        <p role="status" className="text-sm text-fg-secondary">
          <CompassIcon className="mr-1 inline-block" /> {t('composer.working')}
        </p>
      ) : null}
      {blocked !== null ? (
        <p role="alert" data-testid="prompt-blocked" className="text-sm text-failed">
          {blocked || t('composer.blocked')}
        </p>
      ) : null}
      {guide ? (
        <section data-testid="guide-card" className="rounded-lg border border-border p-3">
          <h2 className="mb-1 font-semibold">{t('guide.title')}</h2>
          <Markdown text={guide.answer} />
          <div className="mt-2 flex gap-2">
            {guide.suggestion ? (
              <Button variant="primary" size="sm" onClick={() => void send(guide.suggestion ?? '', 'proposal')}>
                {t('guide.build', { label: guide.label ?? '' })}
              </Button>
            ) : null}
            <Button variant="ghost" size="sm" onClick={dismissGuide}>
              {t('guide.dismiss')}
            </Button>
          </div>
        </section>
      ) : null}
    </div>
  );
});
