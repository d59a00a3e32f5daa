// The maker's site banner above everything. Its text is server text: plain text only.
import { useEffect } from 'react';
import { cn } from '../components/kit';
import type { SiteBanner as Banner } from './shellQueries';

const COLOR: Record<Banner['color'], string> = {
  foreground: 'bg-fg text-background',
  secondary: 'bg-secondary text-fg',
  blueSecondary: 'bg-sky-500/20 text-fg',
  redSecondary: 'bg-red-500/20 text-fg',
  greenSecondary: 'bg-emerald-500/20 text-fg',
  blue: 'bg-sky-600 text-white',
  red: 'bg-red-600 text-white',
  green: 'bg-emerald-600 text-white',
};

export function SiteBanner({ banner }: { banner: Banner | null }) {
  useEffect(() => {
    if (!banner) return;
    const root = document.documentElement;
    root.style.setProperty('--site-banner-height', '32px');
    return () => {
      root.style.removeProperty('--site-banner-height');
    };
  }, [banner]);
  if (!banner) return null;
  return (
    <div
      role="status"
      data-site-banner={banner.color}
      className={cn(
        'fixed inset-x-0 top-0 z-[1100] flex h-8 items-center justify-center truncate px-4 text-xs font-medium',
        COLOR[banner.color],
      )}
    >
      {banner.text}
    </div>
  );
}
