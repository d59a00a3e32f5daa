// A game's badges as round tinted pills, in one fixed order; codes this build does not
// know are dropped rather than shown raw.
import { useTranslation } from 'react-i18next';
import { cn } from '../cn';

export const BADGE_ORDER = ['desktop', 'editor_choice', 'staff_pick', 'trending', 'hidden_gem', 'new'] as const;
export type BadgeCode = (typeof BADGE_ORDER)[number];

const BADGES: Record<BadgeCode, { label: string; glyph: string; tone: string }> = {
  desktop: {
    label: 'Desktop',
    glyph: 'M4 5h16v10H4zM9 19h6',
    tone: 'bg-indigo-100/85 text-indigo-800 dark:bg-indigo-500/20 dark:text-indigo-200',
  },
  editor_choice: {
    label: "Editor's Choice",
    glyph: 'M3 8l4 4 5-7 5 7 4-4-2 11H5z',
    tone: 'bg-amber-100/85 text-amber-900 dark:bg-amber-500/20 dark:text-amber-200',
  },
  staff_pick: {
    label: 'Staff Pick',
    glyph: 'M12 3l2.8 5.7 6.2.9-4.5 4.4 1 6.2L12 17.3 6.5 20.2l1-6.2L3 9.6l6.2-.9z',
    tone: 'bg-sky-100/85 text-sky-800 dark:bg-sky-500/20 dark:text-sky-200',
  },
  trending: {
    label: 'Trending',
    glyph: 'M12 3c1 4 5 5 5 10a5 5 0 0 1-10 0c0-3 2-4 2-7 2 1 3 3 3 5',
    tone: 'bg-orange-100/85 text-orange-800 dark:bg-orange-500/20 dark:text-orange-200',
  },
  hidden_gem: {
    label: 'Hidden Gem',
    glyph: 'M6 4h12l3 5-9 11L3 9z',
    tone: 'bg-violet-100/85 text-violet-800 dark:bg-violet-500/20 dark:text-violet-200',
  },
  new: {
    label: 'New',
    glyph: 'M12 3v4M12 17v4M3 12h4M17 12h4M7 7l2 2M15 15l2 2',
    tone: 'bg-emerald-100/85 text-emerald-800 dark:bg-emerald-500/20 dark:text-emerald-200',
  },
};

/** Known codes in the fixed order, at most `max`. */
export function orderedBadges(codes: readonly unknown[], max?: number): BadgeCode[] {
  const given = new Set(codes);
  const known = BADGE_ORDER.filter((code) => given.has(code));
  return max === undefined ? known : known.slice(0, Math.max(0, max));
}

const SIZE = { xs: 'h-5 px-1.5 text-[10px]', sm: 'h-6 px-2 text-xs', md: 'h-7 px-2.5 text-sm' } as const;

export function BadgeRow({ badges, size = 'sm', max }: { badges: readonly unknown[]; size?: keyof typeof SIZE; max?: number }) {
  const { t } = useTranslation('marketplace', { useSuspense: false });
  const shown = orderedBadges(badges, max);
  if (shown.length === 0) return null;
  return (
    <div className="flex flex-wrap gap-1.5" data-badge-row>
      {shown.map((code) => (
        <span
          key={code}
          className={cn('inline-flex items-center gap-1 rounded-full font-medium', SIZE[size], BADGES[code].tone)}
          data-badge={code}
        >
          <svg
            aria-hidden
            viewBox="0 0 24 24"
            width="12"
            height="12"
            fill="none"
            stroke="currentColor"
            strokeWidth={2}
            strokeLinejoin="round"
          >
            <path d={BADGES[code].glyph} />
          </svg>
          {t(`badges.${code}`, BADGES[code].label)}
        </span>
      ))}
    </div>
  );
}
