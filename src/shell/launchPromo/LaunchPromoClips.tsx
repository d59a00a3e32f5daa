// A reel of short gameplay clips: one plays, the next is loaded, the rest show posters;
// bars under them show how far the reel has come.
import { useEffect, useRef, useState } from 'react';
import { cn, useMediaQuery } from '../../components/kit';
import { useTheme } from '../../components/ThemeProvider';
import { useShellTexts } from '../shellTexts';
import { PROGRESS_STEP, clipLabel, clipProgress, nextClip } from './reel';
import type { PromoClip } from './launchPromo';

export interface LaunchPromoClipsProps {
  clips: readonly PromoClip[];
  aspectClass?: string;
  className?: string;
  active?: boolean;
  captions?: boolean;
}

function Clip({
  clip,
  light,
  mounted,
  playing,
  onVideo,
}: {
  clip: PromoClip;
  light: boolean;
  mounted: boolean;
  playing: boolean;
  onVideo: (v: HTMLVideoElement | null) => void;
}) {
  const video = useRef<HTMLVideoElement | null>(null);
  const [posterLoaded, setPosterLoaded] = useState(false);
  const [shown, setShown] = useState(false);
  const poster = (light && clip.posterLight) || clip.poster;
  const src = (light && clip.videoLight) || clip.video;

  useEffect(() => {
    const v = video.current;
    if (!v) return;
    if (playing) {
      void v.play().catch(() => undefined);
    } else {
      v.pause();
      v.currentTime = 0;
      setShown(false);
    }
  }, [playing, mounted]);

  return (
    <div className="absolute inset-0" data-reel-clip={clip.id}>
      {!light && clip.placeholder && !posterLoaded && (
        <img src={clip.placeholder} alt="" className="absolute inset-0 h-full w-full object-cover" />
      )}
      {poster && (
        <img
          src={poster}
          alt=""
          draggable={false}
          onLoad={() => setPosterLoaded(true)}
          className={cn(
            'absolute inset-0 h-full w-full object-cover transition-opacity duration-300',
            posterLoaded ? 'opacity-100' : 'opacity-0',
          )}
        />
      )}
      {mounted && src && (
        <video
          ref={(el) => {
            video.current = el;
            if (playing) onVideo(el);
          }}
          src={src}
          muted
          playsInline
          preload="auto"
          aria-hidden
          onPlaying={() => setShown(true)}
          className={cn('absolute inset-0 h-full w-full object-cover transition-opacity duration-300', shown ? 'opacity-100' : 'opacity-0')}
        />
      )}
    </div>
  );
}

export function LaunchPromoClips({
  clips,
  aspectClass = 'aspect-video',
  className,
  active = true,
  captions = false,
}: LaunchPromoClipsProps) {
  const t = useShellTexts();
  const { isLight } = useTheme();
  const reduced = useMediaQuery('(prefers-reduced-motion: reduce)');
  const [index, setIndex] = useState(0);
  const [progress, setProgress] = useState(0);
  const activeVideo = useRef<HTMLVideoElement | null>(null);
  const count = clips.length;
  const playing = active && !reduced;

  useEffect(() => {
    setProgress(0);
    if (!playing || count === 0) return;
    const started = performance.now();
    let frame = 0;
    let shown = 0;
    const step = () => {
      const v = activeVideo.current;
      const clip = clips[index];
      const p = clipProgress({
        hasVideo: Boolean(clip?.video),
        currentTime: v?.currentTime,
        duration: v?.duration,
        elapsedMs: performance.now() - started,
      });
      if (Math.abs(p - shown) >= PROGRESS_STEP || p >= 1) {
        shown = p;
        setProgress(p);
      }
      // A clip ends its turn at its end; a looping source never reports "ended".
      if (p >= 1 && count > 1) {
        setIndex((i) => nextClip(i, count));
        return;
      }
      frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [playing, index, count, clips]);

  if (count === 0) return null;
  const light = isLight;
  const current = clips[Math.min(index, count - 1)];
  return (
    <div className={cn('flex flex-col gap-3', className)} data-launch-reel data-reel-index={index}>
      <div className={cn('relative overflow-hidden rounded-xl bg-surface-2', aspectClass)}>
        {clips.map((clip, i) => (
          <div
            key={clip.id}
            className={cn('absolute inset-0 transition-opacity duration-300', i === index ? 'opacity-100' : 'opacity-0')}
            aria-hidden={i !== index}
          >
            <Clip
              clip={clip}
              light={light}
              mounted={i === index || i === nextClip(index, count)}
              playing={playing && i === index}
              onVideo={(v) => {
                activeVideo.current = v;
              }}
            />
          </div>
        ))}
        {captions && (
          <div className="absolute inset-x-0 bottom-0 bg-gradient-to-t from-black/70 p-4 text-white">
            <p className="text-xs opacity-80">{current.tags.join(' · ')}</p>
            <p className="text-sm font-semibold uppercase">{current.title}</p>
            <p className="text-sm">{current.description}</p>
          </div>
        )}
      </div>
      {count > 1 && (
        <div role="tablist" aria-label={t('launchPromo.clips')} className="flex gap-2">
          {clips.map((clip, i) => {
            const fill = reduced ? (i <= index ? 1 : 0) : i < index ? 1 : i === index ? progress : 0;
            return (
              <button
                key={clip.id}
                type="button"
                role="tab"
                aria-selected={i === index}
                aria-label={t('launchPromo.clipTab', { position: i + 1, total: count, title: clip.title })}
                onClick={() => setIndex(i)}
                className="flex min-w-0 flex-1 flex-col gap-1 text-left text-xs"
              >
                <span className="h-1 w-full overflow-hidden rounded-full bg-fg/15">
                  <span
                    className="block h-full origin-left rounded-full bg-fg"
                    style={{ transform: `scaleX(${fill})` }}
                    data-reel-bar={fill.toFixed(3)}
                  />
                </span>
                <span className="truncate">{clipLabel(clip.title)}</span>
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
