// The frame of every sign-in surface: on wide screens a looping reel of games made
// with Korvel beside the panel; an optional close button for the dialog form.
import { useEffect, useState, type ReactNode } from 'react';
import { IconButton } from '../components/kit/Button';
import { CloseIcon } from '../components/kit/icons';
import { useAuthTexts } from './texts';

export interface ReelClip {
  /** A short looping video; without one the tile shows its colours only. */
  src?: string;
  tint: string;
}

export const REEL_CLIPS: readonly ReelClip[] = [
  { tint: 'from-violet-600 to-indigo-900' },
  { tint: 'from-amber-500 to-rose-800' },
  { tint: 'from-emerald-500 to-cyan-900' },
  { tint: 'from-sky-500 to-fuchsia-900' },
];

const REEL_STEP_MS = 4000;

function prefersReducedMotion(): boolean {
  return (
    typeof window !== 'undefined' &&
    typeof window.matchMedia === 'function' &&
    window.matchMedia('(prefers-reduced-motion: reduce)').matches
  );
}

function Reel({ clips }: { clips: readonly ReelClip[] }) {
  const t = useAuthTexts({ suspense: false });
  const [index, setIndex] = useState(0);
  useEffect(() => {
    if (clips.length < 2 || prefersReducedMotion()) return;
    const timer = setInterval(() => setIndex((i) => (i + 1) % clips.length), REEL_STEP_MS);
    return () => clearInterval(timer);
  }, [clips.length]);
  const clip = clips[index];
  return (
    <section aria-label={t('shell.reelTitle')} className="relative hidden overflow-hidden rounded-xl lg:block lg:w-1/2">
      <div className={`absolute inset-0 bg-gradient-to-br ${clip.tint} transition-colors duration-700`} />
      {clip.src ? (
        <video key={clip.src} className="absolute inset-0 h-full w-full object-cover" src={clip.src} autoPlay muted loop playsInline />
      ) : null}
      <div className="absolute inset-x-0 bottom-0 flex flex-col gap-1 bg-gradient-to-t from-black/70 p-6 text-white">
        <p className="text-lg font-semibold">{t('shell.reelTitle')}</p>
        <p className="text-sm opacity-80">{t('shell.reelCaption')}</p>
      </div>
    </section>
  );
}

export function AuthShell({
  children,
  onClose,
  clips = REEL_CLIPS,
}: {
  children: ReactNode;
  onClose?: () => void;
  clips?: readonly ReelClip[];
}) {
  const t = useAuthTexts({ suspense: false });
  return (
    <div className="relative flex w-full max-w-5xl gap-6 rounded-2xl border border-border bg-background p-4 text-fg shadow-popover lg:min-h-[560px]">
      <Reel clips={clips} />
      <div className="flex flex-1 items-center justify-center py-8">{children}</div>
      {onClose ? (
        <IconButton label={t('shell.close')} icon={CloseIcon} size="sm" className="absolute right-3 top-3" onClick={onClose} />
      ) : null}
    </div>
  );
}
