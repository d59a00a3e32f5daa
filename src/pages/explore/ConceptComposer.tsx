// The concept composer: a prompt that a concept can seed, with style and character
// references, that hands the trimmed text and the submission options to its owner.
import { useEffect, useRef, useState, type ClipboardEvent, type DragEvent } from 'react';
import { useAuth } from '../../auth/AuthProvider';
import { ArrowRightIcon, Button, cn, PlusIcon } from '../../components/kit';
import { keyIntent, pressOf } from '../../studio/chat/promptRules';
import { useGrowingArea } from '../../studio/chat/useGrowingArea';
import { useSendKey } from '../../studio/chat/usePromptText';
import { readDrop } from './conceptDrag';
import { submissionOptions, type ComposerSeed, type SubmissionOptions } from './conceptReferences';
import { useExploreTexts } from './exploreTexts';
import { ReferenceChip, ReferenceTray } from './ReferenceTray';
import { useConceptReferences } from './useConceptReferences';
import { useDocumentDrag } from './useDocumentDrag';
import { useSeedHeight } from './useSeedHeight';

const MAX_HEIGHT = 160;
const INLINE_CHIPS = 3;

interface Props {
  onSubmit(text: string, options: SubmissionOptions): void;
  seed?: ComposerSeed | null;
  submitting?: boolean;
}

export function ConceptComposer({ onSubmit, seed = null, submitting = false }: Props) {
  const t = useExploreTexts();
  const { user } = useAuth();
  const sendKey = useSendKey();
  const area = useRef<HTMLTextAreaElement>(null);
  const [text, setText] = useState('');
  const [trayOpen, setTrayOpen] = useState(true);
  const references = useConceptReferences(!!user, t('composer.uploadFailed'));
  const dragging = useDocumentDrag();
  useGrowingArea(area, text, MAX_HEIGHT);
  const markSeedHeight = useSeedHeight(area, text);

  useEffect(() => {
    if (!seed) return;
    markSeedHeight();
    setText(seed.text);
    references.seed(seed);
    if (seed.imageSrc) setTrayOpen(true);
    requestAnimationFrame(() => {
      const el = area.current;
      if (!el) return;
      el.focus({ preventScroll: true });
      el.setSelectionRange(el.value.length, el.value.length);
    });
    // A seed applies once per key.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [seed?.key]);

  const sendable = text.trim() !== '' && !submitting && !references.uploading;
  const send = () => {
    if (sendable) onSubmit(text.trim(), submissionOptions(references.refs, seed, text));
  };
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    const dropped = readDrop(e.dataTransfer);
    if (dropped?.kind === 'files') references.addFiles('style', dropped.files);
    else if (dropped?.kind === 'image') references.addImage(dropped.src);
  };
  const onPaste = (e: ClipboardEvent) => {
    const images = [...e.clipboardData.files].filter((f) => f.type.startsWith('image/'));
    if (!images.length) return;
    e.preventDefault();
    references.addFiles('style', images);
  };
  const showTray = trayOpen || dragging;
  const chips = [
    ...references.refs.style.map((item) => ({ item, zone: 'style' as const })),
    ...references.refs.character.map((item) => ({ item, zone: 'character' as const })),
  ];

  return (
    <form
      className="flex flex-col gap-2 rounded-2xl border border-neutral-300 p-3 dark:border-neutral-700"
      data-testid="concept-composer"
      aria-busy={submitting}
      onSubmit={(e) => {
        e.preventDefault();
        send();
      }}
      onDragOver={(e) => e.preventDefault()}
      onDrop={onDrop}
    >
      {showTray ? <ReferenceTray references={references} /> : null}
      <label htmlFor="concept-composer-prompt" className="sr-only">
        {t('composer.label')}
      </label>
      <textarea
        id="concept-composer-prompt"
        ref={area}
        data-testid="concept-composer-prompt"
        rows={1}
        value={text}
        placeholder={t('composer.placeholder')}
        onChange={(e) => setText(e.target.value)}
        onPaste={onPaste}
        onKeyDown={(e) => {
          const intent = keyIntent(pressOf(e), sendKey, false);
          if (intent !== 'primary' && intent !== 'secondary') return;
          e.preventDefault();
          send();
        }}
        className="max-h-40 min-h-9 w-full resize-none bg-transparent px-1 py-1.5 outline-none"
      />
      <div className="flex items-center gap-2">
        <Button
          variant="ghost"
          size="sm"
          leadingIcon={PlusIcon}
          aria-expanded={trayOpen}
          onClick={() => setTrayOpen((open) => !open)}
          className="relative"
          data-has-references={references.count > 0 || undefined}
        >
          {t('composer.references')}
          {!trayOpen && references.count > 0 ? (
            <span className="absolute top-1 right-1 size-2 rounded-full bg-sky-500" aria-hidden />
          ) : null}
        </Button>
        {!trayOpen ? (
          <ul className="flex items-center gap-1.5">
            {chips.slice(0, INLINE_CHIPS).map(({ item, zone }) => (
              <ReferenceChip key={item.id} item={item} zone={zone} onRemove={references.remove} />
            ))}
            {chips.length > INLINE_CHIPS ? (
              <li>
                <button type="button" className="text-sm underline" onClick={() => setTrayOpen(true)}>
                  {t('composer.more', { count: chips.length - INLINE_CHIPS })}
                </button>
              </li>
            ) : null}
          </ul>
        ) : null}
        <Button
          type="submit"
          variant="primary"
          size="sm"
          className={cn('ml-auto', !text.trim() && 'w-8 px-0')}
          aria-label={t('composer.send')}
          disabled={!sendable}
          loading={submitting || references.uploading}
          data-testid="concept-composer-send"
        >
          {text.trim() ? t('composer.send') : <ArrowRightIcon className="size-4" aria-hidden />}
        </Button>
      </div>
      {references.error ? (
        <p role="alert" className="text-sm text-red-600">
          {references.error}
        </p>
      ) : null}
    </form>
  );
}
