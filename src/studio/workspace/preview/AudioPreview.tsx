// The sound viewer: a hidden audio element behind a big play button, a seek bar, the
// times, a loop toggle and a restart button.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { clock, formatLabel, type PreviewAsset } from './kinds';

export default function AudioPreview({ asset }: { asset: PreviewAsset }) {
  const { t } = useTranslation('studio');
  const audio = useRef<HTMLAudioElement>(null);
  const [playing, setPlaying] = useState(false);
  const [time, setTime] = useState(0);
  const [duration, setDuration] = useState(0);
  const [loop, setLoop] = useState(false);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    setPlaying(false);
    setTime(0);
    setDuration(0);
    setFailed(false);
  }, [asset.url]);

  const toggle = () => {
    const el = audio.current;
    if (!el) return;
    if (el.paused)
      el.play().then(
        () => setPlaying(true),
        () => setFailed(true),
      );
    else {
      el.pause();
      setPlaying(false);
    }
  };
  const seek = (event: React.MouseEvent<HTMLDivElement>) => {
    const el = audio.current;
    if (!el || !Number.isFinite(el.duration)) return;
    const box = event.currentTarget.getBoundingClientRect();
    el.currentTime = ((event.clientX - box.left) / Math.max(1, box.width)) * el.duration;
  };
  const progress = duration > 0 ? Math.min(100, (time / duration) * 100) : 0;

  return (
    <div className="flex h-full flex-col items-center justify-center gap-4 p-8" data-testid="audio-preview">
      <audio
        ref={audio}
        src={asset.url}
        preload="metadata"
        loop={loop}
        hidden
        onLoadedMetadata={(e) => setDuration(e.currentTarget.duration)}
        onTimeUpdate={(e) => setTime(e.currentTarget.currentTime)}
        onEnded={() => !loop && setPlaying(false)}
        onError={() => setFailed(true)}
      />
      {failed ? (
        <div className="text-center text-sm" role="alert">
          <div className="font-medium text-failed">{t('assetViewer.audioFailed', 'Failed to load audio')}</div>
          <div className="text-fg-tertiary">{asset.name}</div>
        </div>
      ) : (
        <>
          <button
            type="button"
            onClick={toggle}
            aria-label={playing ? t('assetViewer.pause', 'Pause') : t('assetViewer.play', 'Play')}
            className="flex h-16 w-16 items-center justify-center rounded-full bg-fg text-2xl text-background"
          >
            {playing ? '❚❚' : '▶'}
          </button>
          <div className="text-center">
            <div className="font-medium text-fg">{asset.name}</div>
            <div className="text-xs text-fg-tertiary">{formatLabel(asset.url)}</div>
          </div>
          <div className="w-full max-w-[420px]">
            <div className="h-2 cursor-pointer rounded-full bg-pill" onClick={seek} data-testid="audio-seek">
              <div className="h-2 rounded-full bg-accent" style={{ width: `${progress}%` }} />
            </div>
            <div className="mt-1 flex justify-between text-xs text-fg-secondary">
              <span>{clock(time)}</span>
              <span>{clock(duration)}</span>
            </div>
          </div>
          <div className="flex gap-2 text-xs">
            <button
              type="button"
              aria-pressed={loop}
              onClick={() => setLoop((l) => !l)}
              className={loop ? 'rounded-md bg-accent px-2 py-1 text-on-accent' : 'rounded-md bg-pill px-2 py-1 text-fg'}
            >
              {t('assetViewer.loop', 'Loop')}
            </button>
            <button
              type="button"
              onClick={() => {
                if (audio.current) audio.current.currentTime = 0;
                setTime(0);
              }}
              className="rounded-md bg-pill px-2 py-1 text-fg"
            >
              {t('assetViewer.restart', 'Restart')}
            </button>
          </div>
        </>
      )}
    </div>
  );
}
