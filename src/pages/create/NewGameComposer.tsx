// The new-game composer: one prompt, a run mode, reference images, and the hand-off
// other pages leave for it.
import { forwardRef, useEffect, useImperativeHandle, useRef, useState } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { toast } from 'sonner';
import { useLocaleNavigate } from '../../lib/i18n/useLocaleNavigate';
import { localStore, StorageKey } from '../../lib/storage';
import { Markdown } from '../../components/Markdown';
import { Button, Select, Textarea } from '../../components/kit';
import { uploadConceptImage, usableImageAddress } from './conceptImage';
import { uploadReferenceImage } from './createApi';
import { useWorkshopTexts } from './createTexts';
import { readHandoff } from './exploreHandoff';
import { OpenPlanStrip } from './OpenPlanStrip';
import { studioHandoff } from './studioHandoff';
import { useComposerSubmit, type ComposerMode } from './useComposerSubmit';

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
  readHandoff?: boolean;
  hasGames?: boolean;
  menuPlacement?: 'up' | 'down';
}

const reducedMotion = () => typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;

/** Reads the hand-off once per mount and, with a concept image, starts the studio at once. */
function useHandoff(enabled: boolean, setText: (t: string) => void, setMode: (m: ComposerMode) => void, setBusy: (b: boolean) => void) {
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
    if (handoff.prompt && !handoff.styleImageSrc) setText(handoff.prompt);
    if (!handoff.prompt || !handoff.styleImageSrc) return;
    const { prompt, styleImageSrc } = handoff;
    const runMode = handoff.runMode ?? 'agent';
    setBusy(true);
    void (async () => {
      const uploaded = await uploadConceptImage(styleImageSrc);
      const styleReferenceUrls = uploaded ? [uploaded] : [];
      navigate('/studio', { state: studioHandoff(prompt, { runMode, styleReferenceUrls, tier: handoff.tier ?? undefined }) });
    })();
    // Once per mount by design.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}

export const NewGameComposer = forwardRef<ComposerHandle, Props>(function NewGameComposer(props, ref) {
  const t = useWorkshopTexts();
  const area = useRef<HTMLTextAreaElement>(null);
  // The draft outlives the page: a prompt the studio could not start comes back here too.
  const [text, setTextState] = useState(() => localStore.get(StorageKey.dashboardInputDraft) ?? '');
  const setText = (value: string) => {
    setTextState(value);
    if (value) localStore.set(StorageKey.dashboardInputDraft, value);
    else localStore.remove(StorageKey.dashboardInputDraft);
  };
  const [mode, setMode] = useState<ComposerMode>('agent');
  const [styleRefs, setStyleRefs] = useState<string[]>([]);
  const [uploading, setUploading] = useState(false);
  // A picked concept's picture: uploaded as a style reference when the prompt is sent.
  const [pageImage, setPageImage] = useState<string | null>(null);
  const [preparing, setPreparing] = useState(false);
  const [autoStarting, setAutoStarting] = useState(false);
  const { status, guide, dismissGuide, blocked, submit, availability } = useComposerSubmit();

  const focus = (options?: { scroll?: boolean }) => {
    const el = area.current;
    if (!el) return;
    if (options?.scroll) el.scrollIntoView({ block: 'center', behavior: reducedMotion() ? 'instant' : 'smooth' });
    el.focus({ preventScroll: true });
  };
  useImperativeHandle(ref, () => ({ focus }));
  useHandoff(!!props.readHandoff, setText, setMode, setAutoStarting);

  useEffect(() => {
    if (!props.seed) return;
    setText(props.seed.text);
    setStyleRefs([]);
    setPageImage(props.seed.styleImageSrc);
    focus({ scroll: true });
  }, [props.seed]);

  const busy = status === 'submitting' || status === 'thinking' || autoStarting || preparing;
  // The draft goes only once a send is accepted: a refused or failed one, or a guide
  // card, leaves the typed text in the box and it must survive a reload.
  const send = async (value = text, uiSource?: 'proposal') => {
    let refs = styleRefs;
    if (pageImage && !uiSource) {
      setPreparing(true);
      const uploaded = await uploadConceptImage(pageImage);
      setPreparing(false);
      if (uploaded) refs = [...refs, uploaded];
    }
    if (await submit(value, { runMode: uiSource ? 'auto' : mode, styleRefs: refs, uiSource })) localStore.remove(StorageKey.dashboardInputDraft);
  };
  const pageImageUrl = pageImage ? usableImageAddress(pageImage, location.origin)?.href : undefined;

  const attach = async (file: File | undefined) => {
    if (!file) return;
    setUploading(true);
    try {
      const url = await uploadReferenceImage(file, 'style');
      setStyleRefs((refs) => [...refs, url]);
    } catch {
      toast.error(t('composer.uploadFailed'));
    } finally {
      setUploading(false);
    }
  };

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
      >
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
          placeholder={t('composer.placeholder')}
          className="resize-none p-3 text-base"
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter' && !e.shiftKey && !e.nativeEvent.isComposing) {
              e.preventDefault();
              void send();
            }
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
          <label className="cursor-pointer text-sm text-fg underline">
            {uploading ? t('composer.uploading') : t('composer.attach')}
            <input
              type="file"
              accept="image/png,image/jpeg,image/webp"
              className="sr-only"
              disabled={busy || uploading}
              onChange={(e) => {
                void attach(e.target.files?.[0]);
                e.target.value = '';
              }}
            />
          </label>
          {pageImageUrl ? (
            <span className="flex items-center gap-1" data-testid="composer-page-image">
              <img src={pageImageUrl} alt="" className="h-9 w-9 rounded object-cover" />
              <Button variant="ghost" size="xs" onClick={() => setPageImage(null)}>
                {t('composer.removeImage')}
              </Button>
            </span>
          ) : null}
          {styleRefs.map((url) => (
            <Button key={url} variant="ghost" size="xs" onClick={() => setStyleRefs((r) => r.filter((x) => x !== url))}>
              {t('composer.removeImage')}
            </Button>
          ))}
          <Button type="submit" variant="primary" data-testid="new-game-submit" disabled={busy || uploading || !text.trim()} className="ml-auto">
            {t('composer.submit')}
          </Button>
        </div>
      </form>
      {status === 'thinking' ? (
        <p role="status" className="text-sm text-fg-secondary">
          🧭 {t('composer.working')}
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
