// The pictures of the chat: thumbnails that open one full-window viewer per run, which
// browses with the arrow keys, shows a picture's title and source, and opens a model's
// file in 3D when it is small enough.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Modal } from '../../components/kit/overlay/Modal';
import { prefersReducedMotion } from '../../components/kit/overlay/presence';
import { useOwnScroll } from '../../components/kit/useOwnScroll';
import { reportError } from '../../lib/errorReporting';
import type { ModelFront } from '../workspace/preview/modelScene';
import { modelView, stepIndex, type Picture } from './pictures';

export type ThumbSize = 'small' | 'medium' | 'strip';
const THUMB: Record<ThumbSize, string> = { small: 'h-8 w-8', medium: 'h-16 w-16', strip: 'aspect-[16/10] w-full' };

function Still({ picture, className }: { picture: Picture; className: string }) {
  const [broken, setBroken] = useState(false);
  if (!picture.src || broken) {
    return (
      <span
        className={`flex items-center justify-center bg-pill text-muted-foreground ${className}`}
        aria-hidden
        data-testid="picture-placeholder"
      >
        ⬡
      </span>
    );
  }
  const fit = picture.kind === 'model' ? 'object-contain' : 'object-cover';
  return (
    <img src={picture.src} alt="" loading="lazy" onError={() => setBroken(true)} className={`${fit} ${className}`} draggable={false} />
  );
}

export function Thumbnail({ picture, size, onOpen }: { picture: Picture; size: ThumbSize; onOpen(): void }) {
  const { t } = useTranslation('studio');
  return (
    <button
      type="button"
      onClick={onOpen}
      aria-label={t('chatImages.open', { title: picture.title || t('chatImages.image') })}
      className={`overflow-hidden rounded-md border border-border ${THUMB[size]}`}
      data-testid="picture-thumb"
    >
      <Still picture={picture} className="h-full w-full" />
    </button>
  );
}

/** Up to four thumbnails and a count of the others. */
export function ThumbRow({ pictures, onOpen }: { pictures: readonly Picture[]; onOpen(picture: Picture): void }) {
  if (!pictures.length) return null;
  const rest = pictures.length - 4;
  return (
    <span className="ml-1 inline-flex items-center gap-1 align-middle">
      {pictures.slice(0, 4).map((p) => (
        <Thumbnail key={p.id} picture={p} size="small" onOpen={() => onOpen(p)} />
      ))}
      {rest > 0 && <span className="text-xs text-muted-foreground">+{rest}</span>}
    </span>
  );
}

const quietFailure = (error: unknown) => /webgl|module|chunk/i.test(error instanceof Error ? error.message : String(error));

/** The model on its own canvas; the 3D code loads only when a model is opened. */
function ModelScene({ url, front, onReady, onFail }: { url: string; front: ModelFront; onReady(): void; onFail(): void }) {
  const canvas = useRef<HTMLCanvasElement | null>(null);
  useEffect(() => {
    let teardown: (() => void) | null = null;
    let live = true;
    const fail = (error: unknown) => {
      if (quietFailure(error)) console.warn('[chat-images] 3D view unavailable', error);
      else reportError(error, { tags: { component: 'chat_images_3d' } });
      if (live) onFail();
    };
    import('../workspace/preview/modelScene').then((m) => {
      if (!live || !canvas.current) return;
      try {
        teardown = m.mountModelScene(canvas.current, { url, front, onReady: () => live && onReady(), onError: fail });
      } catch (error) {
        fail(error);
      }
    }, fail);
    return () => {
      live = false;
      teardown?.();
    };
  }, [url, front, onReady, onFail]);
  return <canvas ref={canvas} className="h-full w-full" />;
}

type SceneState = 'still' | 'loading' | 'ready' | 'failed';

function ModelPanel({ picture }: { picture: Picture }) {
  const { t } = useTranslation('studio');
  const view = modelView(picture);
  const [state, setState] = useState<SceneState>('still');
  const onReady = useRef(() => setState('ready')).current;
  const onFail = useRef(() => setState('failed')).current;
  useEffect(() => setState('still'), [picture.id]);
  const showScene = view.kind === 'openable' && (state === 'loading' || state === 'ready');
  return (
    <div className="flex h-full w-full flex-col items-center justify-center gap-2">
      <div className="relative h-[60vh] w-full max-w-4xl">
        {state !== 'ready' && <Still picture={picture} className="absolute inset-0 h-full w-full object-contain" />}
        {showScene && view.kind === 'openable' && (
          <div className={`absolute inset-0 ${state === 'ready' ? '' : 'opacity-0'}`} data-testid="model-scene">
            <ModelScene url={view.url} front={view.front} onReady={onReady} onFail={onFail} />
          </div>
        )}
      </div>
      {view.kind === 'openable' &&
        (showScene ? (
          <button type="button" onClick={() => setState('still')} className="rounded-md border border-border px-3 py-1 text-sm">
            {t('chatImages.showPicture')}
          </button>
        ) : (
          <button type="button" onClick={() => setState('loading')} className="rounded-md border border-border px-3 py-1 text-sm">
            {t('chatImages.view3d')}
          </button>
        ))}
      {view.kind === 'too-big' && <p className="text-sm text-muted-foreground">{t('chatImages.tooBig', { size: view.mib })}</p>}
      {state === 'failed' && (
        <p className="text-sm text-failed" role="status">
          {t('chatImages.failed3d')}
        </p>
      )}
    </div>
  );
}

function Slide({ picture }: { picture: Picture }) {
  if (picture.kind === 'model') return <ModelPanel picture={picture} />;
  return <Still picture={picture} className="h-[60vh] w-full max-w-4xl object-contain" />;
}

/** Snaps the track to the current picture: smoothly for a step of one, at once otherwise. */
function useTrack(index: number) {
  const track = useRef<HTMLDivElement | null>(null);
  const shown = useRef<number | null>(null);
  // Until a smooth scroll the viewer started lands, the track's scroll events are the
  // viewer's own and pick no picture.
  const own = useOwnScroll();
  useEffect(() => {
    const el = track.current;
    if (!el) return;
    const step = shown.current === null ? Infinity : Math.abs(index - shown.current);
    const smooth = step === 1 && !prefersReducedMotion();
    const left = index * el.clientWidth;
    own.aim(smooth ? left : null);
    el.scrollTo({ left, behavior: smooth ? 'smooth' : 'auto' });
    shown.current = index;
  }, [index, own]);
  useEffect(() => {
    const el = track.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => el.scrollTo({ left: (shown.current ?? 0) * el.clientWidth }));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  /** Whether the track's scroll is the user's (a swipe), not one the viewer started. */
  const byUser = (el: HTMLElement) => own.source(el) === 'user';
  return { track, byUser, userTakesOver: own.userTakesOver };
}

export interface PictureViewerProps {
  pictures: readonly Picture[];
  index: number | null;
  onIndex(index: number): void;
  onClose(): void;
}

export function PictureViewer({ pictures, index, onIndex, onClose }: PictureViewerProps) {
  const { t } = useTranslation('studio');
  const open = index !== null && pictures.length > 0;
  const at = Math.min(index ?? 0, Math.max(0, pictures.length - 1));
  const total = pictures.length;
  const { track, byUser, userTakesOver } = useTrack(open ? at : 0);
  const go = (delta: number) => onIndex(stepIndex(at, delta, total));

  // The arrows are taken before any other handler of the page while the viewer is open.
  const goRef = useRef(go);
  goRef.current = go;
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'ArrowRight' && e.key !== 'ArrowLeft') return;
      e.preventDefault();
      e.stopPropagation();
      goRef.current(e.key === 'ArrowRight' ? 1 : -1);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [open]);

  const onScroll = () => {
    const el = track.current;
    if (!el || !el.clientWidth || !byUser(el)) return;
    const nearest = Math.round(el.scrollLeft / el.clientWidth);
    if (nearest !== at && Math.abs(el.scrollLeft - nearest * el.clientWidth) < 2) onIndex(nearest);
  };

  const current = pictures[at];
  return (
    <Modal open={open} onClose={onClose} size="screen" variant="bare" hideClose ariaLabel={t('chatImages.viewer')} phone="full">
      {current && (
        <div className="flex h-screen w-full flex-col bg-background/95 text-fg" data-testid="picture-viewer">
          <div className="flex items-center gap-3 p-3 text-sm">
            {total > 1 && (
              <button type="button" className="md:hidden" onClick={() => go(-1)} aria-label={t('chatImages.previous')}>
                ‹
              </button>
            )}
            {total > 1 && (
              <button type="button" className="md:hidden" onClick={() => go(1)} aria-label={t('chatImages.next')}>
                ›
              </button>
            )}
            <span data-testid="viewer-position">{t('chatImages.position', { n: at + 1, total })}</span>
            <span className="hidden flex-1 text-center text-muted-foreground md:block">{t('chatImages.hint')}</span>
            <span className="flex-1 md:hidden" />
            <button type="button" data-autofocus onClick={onClose} className="rounded-md border border-border px-3 py-1">
              {t('chatImages.close')}
            </button>
          </div>
          <div className="relative flex min-h-0 flex-1 items-center">
            {total > 1 && (
              <button
                type="button"
                className="absolute left-2 z-10 hidden rounded-full bg-pill px-3 py-2 md:block"
                onClick={() => go(-1)}
                aria-label={t('chatImages.previous')}
              >
                ‹
              </button>
            )}
            <div
              ref={track}
              onScroll={onScroll}
              onPointerDown={userTakesOver}
              onTouchStart={userTakesOver}
              onWheel={userTakesOver}
              className="flex h-full w-full snap-x snap-mandatory overflow-x-auto overflow-y-hidden"
              data-testid="viewer-track"
            >
              {pictures.map((p, i) => (
                <div key={p.id} className="flex h-full w-full shrink-0 snap-center items-center justify-center p-4" aria-hidden={i !== at}>
                  {Math.abs(i - at) <= 1 && <Slide picture={p} />}
                </div>
              ))}
            </div>
            {total > 1 && (
              <button
                type="button"
                className="absolute right-2 z-10 hidden rounded-full bg-pill px-3 py-2 md:block"
                onClick={() => go(1)}
                aria-label={t('chatImages.next')}
              >
                ›
              </button>
            )}
          </div>
          <div className="p-3 text-center">
            <div className="truncate font-medium" data-testid="viewer-title">
              {current.title || t('chatImages.image')}
            </div>
            {current.source && <div className="line-clamp-2 text-sm text-muted-foreground">{current.source}</div>}
            {total > 1 && (
              <div className="mt-2 flex justify-center gap-1 overflow-x-auto">
                {pictures.map((p, i) => (
                  <button
                    key={p.id}
                    type="button"
                    onClick={() => onIndex(i)}
                    aria-label={t('chatImages.open', { title: p.title || t('chatImages.image') })}
                    aria-current={i === at || undefined}
                    className={`h-10 w-10 overflow-hidden rounded border ${i === at ? 'border-fg' : 'border-transparent opacity-50'}`}
                  >
                    <Still picture={p} className="h-full w-full" />
                  </button>
                ))}
              </div>
            )}
          </div>
        </div>
      )}
    </Modal>
  );
}
