// A muted looping clip over its picture that plays only with a place in the page's video
// budget. A clip that loses its place is unloaded so the browser frees its decoder; a
// clip that fails to decode gives its place back at once and stops trying.
import { useEffect, useRef, useState } from 'react';
import { useMediaQuery } from '../overlay/overlayStack';
import { videoBudget, type VideoGrant, type VideoPlace, type VideoPriority } from './videoBudget';

const NEAR_MARGIN = '200px';
const STAGGER_MS = 120;
const MAX_STAGGER_RANK = 7;

export interface MediaVideoProps {
  src: string;
  poster?: string;
  alt?: string;
  /** "visible": plays while enough of it is on screen; "intent": while `active`. */
  trigger?: 'visible' | 'intent';
  active?: boolean;
  threshold?: number;
  hovered?: boolean;
  feature?: boolean;
  className?: string;
  onPainted?: () => void;
}

function placeOf(element: HTMLElement | null): VideoPlace {
  if (!element) return { onScreen: false, top: Infinity };
  const r = element.getBoundingClientRect();
  const onScreen = r.right > 0 && r.left < window.innerWidth && r.bottom > 0 && r.top < window.innerHeight;
  return { onScreen, top: r.top + window.scrollY };
}

/** Near the viewport (within 200 px) and visible by at least `threshold`. */
function useSighting(ref: React.RefObject<HTMLElement | null>, threshold: number): { near: boolean; visible: boolean } {
  const [near, setNear] = useState(false);
  const [visible, setVisible] = useState(false);
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof IntersectionObserver === 'undefined') return;
    const nearObserver = new IntersectionObserver(([e]) => setNear(e.isIntersecting), { rootMargin: NEAR_MARGIN });
    const seenObserver = new IntersectionObserver(([e]) => setVisible(e.isIntersecting && e.intersectionRatio >= threshold), {
      threshold: [0, threshold],
    });
    nearObserver.observe(element);
    seenObserver.observe(element);
    return () => {
      nearObserver.disconnect();
      seenObserver.disconnect();
    };
  }, [ref, threshold]);
  return { near, visible };
}

/** Pauses and empties the element so the decoder is released. */
function unload(video: HTMLVideoElement): void {
  video.pause();
  if (!video.hasAttribute('src')) return;
  video.removeAttribute('src');
  video.load();
}

export function MediaVideo({
  src,
  poster,
  alt,
  trigger = 'visible',
  active = false,
  threshold = 0.5,
  hovered = false,
  feature = false,
  className,
  onPainted,
}: MediaVideoProps) {
  const frame = useRef<HTMLDivElement>(null);
  const video = useRef<HTMLVideoElement>(null);
  const reduced = useMediaQuery('(prefers-reduced-motion: reduce)');
  const { near, visible } = useSighting(frame, threshold);
  const [grant, setGrant] = useState<VideoGrant>({ granted: false, rank: -1 });
  const [failed, setFailed] = useState(false);
  const [playing, setPlaying] = useState(false);
  const slotRef = useRef<ReturnType<ReturnType<typeof videoBudget>['register']> | null>(null);

  const priority: VideoPriority = trigger === 'intent' || hovered ? 'intent' : feature ? 'feature' : 'ambient';
  const wants = !failed && !reduced && near && (trigger === 'visible' || active);

  useEffect(() => {
    if (!wants) return;
    const slot = videoBudget().register(priority, setGrant, () => placeOf(frame.current));
    slotRef.current = slot;
    setGrant(slot.grant());
    return () => {
      slot.release();
      slotRef.current = null;
      setGrant({ granted: false, rank: -1 });
    };
    // The priority is updated in place below; a new slot would lose the clip's turn.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [wants]);

  useEffect(() => slotRef.current?.setPriority(priority), [priority]);
  // Scrolling moves clips on and off screen: the budget re-reads their places.
  useEffect(() => {
    if (wants) videoBudget().evaluate();
  }, [wants, visible]);

  const shouldPlay = grant.granted && (trigger === 'visible' ? visible : active);
  useEffect(() => {
    const element = video.current;
    if (!element) return;
    if (!grant.granted) {
      unload(element);
      setPlaying(false);
      return;
    }
    if (element.getAttribute('src') !== src) element.setAttribute('src', src);
    if (!shouldPlay) {
      element.pause();
      return;
    }
    const delay = Math.min(Math.max(grant.rank, 0), MAX_STAGGER_RANK) * STAGGER_MS;
    const timer = setTimeout(() => void element.play().catch(() => undefined), delay);
    return () => clearTimeout(timer);
  }, [grant, shouldPlay, src]);

  return (
    <div
      ref={frame}
      className={className ?? 'relative h-full w-full overflow-hidden'}
      data-media-video={failed ? 'failed' : grant.granted ? 'granted' : 'waiting'}
    >
      {poster && <img src={poster} alt="" draggable={false} loading="lazy" className="absolute inset-0 h-full w-full object-cover" />}
      <video
        ref={video}
        muted
        loop
        playsInline
        preload="metadata"
        aria-label={alt || undefined}
        aria-hidden={alt ? undefined : true}
        role={alt ? 'img' : undefined}
        className="absolute inset-0 h-full w-full object-cover transition-opacity duration-300"
        style={{ opacity: playing ? 1 : 0 }}
        onPlaying={() => {
          setPlaying(true);
          onPainted?.();
        }}
        onPause={() => setPlaying(false)}
        onError={() => {
          // Only a real source failing counts; emptying the element also fires errors.
          if (video.current?.getAttribute('src')) setFailed(true);
        }}
      />
    </div>
  );
}
