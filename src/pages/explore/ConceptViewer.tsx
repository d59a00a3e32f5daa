// One concept up close: its picture, its prompt and "Build game from image", with a strip
// of thumbnails to move between concepts by pointer, wheel or keys.
import { useCallback, useEffect, useId, useLayoutEffect, useRef, useState } from 'react';
import { Button, ChevronLeftIcon, cn } from '../../components/kit';
import { prefersReducedMotion } from '../../components/kit/overlay/presence';
import { useOwnScroll } from '../../components/kit/useOwnScroll';
import { usableImageAddress } from '../create/conceptImage';
import type { Concept } from '../create/ideas';
import { setConceptDrag } from './conceptDrag';
import { conceptPicture } from './conceptReferences';
import {
  centredScrollLeft,
  clampIndex,
  eagerThumb,
  nearestToCentre,
  preloadIndices,
  stripPadding,
  THUMB_GAP,
  thumbWidth,
  viewerKey,
  WHEEL_SNAP_PAUSE_MS,
  wheelShift,
} from './conceptStrip';
import { useExploreTexts } from './exploreTexts';

interface Props {
  concepts: readonly Concept[];
  initialId: Concept['id'];
  onClose(): void;
  onInspire(concept: Concept): void;
}

const pictureOf = (c: Concept | undefined) => (c ? usableImageAddress(conceptPicture(c), location.origin)?.href : undefined);

const typing = (target: EventTarget | null) =>
  target instanceof HTMLElement &&
  (target.isContentEditable || target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.tagName === 'SELECT');

/** The strip's width and thumbnail width, followed as the strip and the window change size. */
function useStripSize(strip: React.RefObject<HTMLDivElement | null>) {
  const [size, setSize] = useState({ width: 0, thumb: thumbWidth(window.innerWidth) });
  useLayoutEffect(() => {
    const el = strip.current;
    if (!el) return;
    const measure = () => setSize({ width: el.clientWidth, thumb: thumbWidth(window.innerWidth) });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [strip]);
  return size;
}

/** Fetches the pictures next to the current one so moving on shows them at once. */
function usePreload(concepts: readonly Concept[], index: number) {
  useEffect(() => {
    for (const i of preloadIndices(index, concepts.length, prefersReducedMotion())) {
      const src = pictureOf(concepts[i]);
      if (src) new Image().src = src;
    }
  }, [concepts, index]);
}

/** Where the strip rests with thumbnail `i` in its centre. */
function restingLeft(el: HTMLElement, i: number): number | null {
  const thumb = el.children[i] as HTMLElement | undefined;
  if (!thumb) return null;
  return Math.min(centredScrollLeft(thumb.offsetLeft, thumb.offsetWidth, el.clientWidth), el.scrollWidth - el.clientWidth);
}

export function ConceptViewer({ concepts, initialId, onClose, onInspire }: Props) {
  const t = useExploreTexts();
  const listId = useId();
  const root = useRef<HTMLDivElement>(null);
  const strip = useRef<HTMLDivElement>(null);
  const [opening] = useState(() =>
    clampIndex(
      concepts.findIndex((c) => c.id === initialId),
      concepts.length,
    ),
  );
  const [index, setIndex] = useState(opening);
  const indexRef = useRef(index);
  indexRef.current = index;
  const [inspired, setInspired] = useState(false);
  // While the viewer scrolls the strip itself, its scroll events pick no thumbnail.
  const own = useOwnScroll();
  const wheelTimer = useRef<number | undefined>(undefined);
  const size = useStripSize(strip);
  const padding = stripPadding(size.width, size.thumb);
  usePreload(concepts, index);

  const select = useCallback(
    (wanted: number, behavior: ScrollBehavior) => {
      const el = strip.current;
      const next = clampIndex(wanted, concepts.length);
      setIndex(next);
      const left = el ? restingLeft(el, next) : null;
      if (!el || left === null) return;
      // Already in place; a smooth scroll still running elsewhere is sent back on arrival.
      if (Math.abs(el.scrollLeft - left) < 1) return;
      own.aim(behavior === 'smooth' ? left : null);
      el.scrollTo({ left, behavior });
    },
    [concepts.length, own],
  );
  const step = (by: number) => select(indexRef.current + by, prefersReducedMotion() ? 'instant' : 'smooth');

  // Keys reach the viewer from the start: the pressed tile is gone, so focus moves to the strip.
  useEffect(() => strip.current?.focus({ preventScroll: true }), []);
  // Opening and every resize centre the current thumbnail at once.
  useLayoutEffect(() => select(indexRef.current, 'instant'), [select, padding, size.thumb]);

  const onStripScroll = () => {
    const el = strip.current;
    if (!el) return;
    const source = own.source(el);
    if (source === 'own') return;
    if (source === 'arrived') {
      // A quick second press can leave an earlier scroll running to the thumbnail it
      // aimed at; the shown concept stays the chosen one and the strip comes back to it.
      const resting = restingLeft(el, indexRef.current);
      if (resting !== null && Math.abs(el.scrollLeft - resting) > 1)
        select(indexRef.current, prefersReducedMotion() ? 'instant' : 'smooth');
      return;
    }
    const centres = [...el.children].map((c) => (c as HTMLElement).offsetLeft + (c as HTMLElement).offsetWidth / 2);
    const nearest = nearestToCentre(centres, el.scrollLeft, el.clientWidth);
    if (nearest === indexRef.current) return;
    setIndex(nearest);
    if (!prefersReducedMotion()) navigator.vibrate?.(10);
  };

  useEffect(() => {
    const el = root.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      const s = strip.current;
      if (!s) return;
      e.preventDefault();
      own.userTakesOver();
      s.style.scrollSnapType = 'none';
      s.scrollLeft += wheelShift(e.deltaX, e.deltaY);
      window.clearTimeout(wheelTimer.current);
      wheelTimer.current = window.setTimeout(() => (s.style.scrollSnapType = ''), WHEEL_SNAP_PAUSE_MS);
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => {
      el.removeEventListener('wheel', onWheel);
      window.clearTimeout(wheelTimer.current);
    };
  }, [own]);

  useEffect(() => {
    if (inspired) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || typing(e.target)) return;
      const key = viewerKey(e.key);
      if (!key) return;
      e.preventDefault();
      if ('close' in key) onClose();
      else step(key.move);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  });

  const current = concepts[index];
  const picture = pictureOf(current);
  const inspire = () => {
    if (inspired || !current) return;
    setInspired(true);
    onInspire(current);
  };

  return (
    <div ref={root} className="flex flex-col gap-4" data-testid="concept-viewer" data-index={index}>
      <Button variant="ghost" size="sm" className="self-start" leadingIcon={ChevronLeftIcon} onClick={onClose}>
        {t('viewer.back')}
      </Button>
      <div className="flex flex-col gap-4 lg:flex-row">
        <div className="aspect-video flex-1 overflow-hidden rounded-xl bg-neutral-200 dark:bg-neutral-800">
          {picture ? (
            <img
              key={picture}
              src={picture}
              alt=""
              draggable
              onDragStart={(e) => current && setConceptDrag(e.dataTransfer, current, picture)}
              className="concept-viewer-picture size-full object-cover"
              data-testid="concept-viewer-picture"
            />
          ) : null}
        </div>
        <section className="flex flex-col gap-3 lg:w-72">
          <h2 className="text-sm font-semibold">{t('viewer.prompt')}</h2>
          <p className="text-sm whitespace-pre-wrap" data-testid="concept-viewer-prompt">
            {current?.prompt}
          </p>
          <Button variant="primary" onClick={inspire} loading={inspired} data-inspired={inspired || undefined}>
            {t('viewer.build')}
          </Button>
        </section>
      </div>
      <div
        ref={strip}
        role="listbox"
        id={listId}
        tabIndex={0}
        aria-label={t('viewer.strip')}
        aria-activedescendant={`${listId}-${index}`}
        onScroll={onStripScroll}
        onPointerDown={own.userTakesOver}
        onTouchStart={own.userTakesOver}
        className="relative flex snap-x snap-mandatory overflow-x-auto py-2 [scrollbar-width:none]"
        style={{ gap: THUMB_GAP, paddingInline: padding }}
      >
        {concepts.map((c, i) => (
          <div
            key={c.id}
            id={`${listId}-${i}`}
            role="option"
            aria-selected={i === index}
            onClick={() => select(i, prefersReducedMotion() ? 'instant' : 'smooth')}
            className={cn(
              'relative aspect-video shrink-0 cursor-pointer snap-center overflow-hidden rounded-md transition',
              i === index
                ? 'scale-100 opacity-100 shadow-lg after:absolute after:inset-x-2 after:bottom-0 after:h-0.5 after:bg-white'
                : 'scale-90 opacity-40',
            )}
            style={{ width: size.thumb }}
          >
            <img
              src={pictureOf(c)}
              alt=""
              loading={eagerThumb(i, opening) ? 'eager' : 'lazy'}
              draggable={false}
              className="size-full object-cover"
            />
          </div>
        ))}
      </div>
    </div>
  );
}
