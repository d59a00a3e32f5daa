// The launch campaign as the API server describes it: copy in several languages, clips,
// icons and where its actions lead. Everything is checked here, once: addresses the
// server sends are kept only as in-app paths or https pages.
import { useQuery } from '@tanstack/react-query';
import { api } from '../../lib/api';
import { DEFAULT_LANGUAGE } from '../../lib/i18n/languages';

export type Placement = 'pill' | 'dashboard';

export interface PromoPoint {
  title: string;
  body: string;
}

export interface PromoCopy {
  eyebrow: string;
  title: string;
  lead: string;
  points: PromoPoint[];
  primaryLabel: string;
  secondaryLabel: string;
  pillLabel: string;
  pillAria: string;
}

export interface PromoClip {
  id: string;
  title: string;
  description: string;
  tags: string[];
  poster: string;
  posterLight: string;
  video: string;
  videoLight: string;
  placeholder: string;
}

export type Accent = 'emerald' | 'violet' | 'blue' | 'amber' | 'foreground';

export interface LaunchPromo {
  key: string;
  copy: Record<string, Partial<PromoCopy>>;
  pointIcons: string[];
  clips: PromoClip[];
  pill: { accent: Accent };
  primary: { mode: string; href: string | null };
  secondary: { href: string | null } | null;
}

export const ACCENT_CLASSES: Record<Accent, { light: string; dark: string }> = {
  emerald: { light: 'bg-emerald-100 text-emerald-800', dark: 'dark:bg-emerald-500/15 dark:text-emerald-300' },
  violet: { light: 'bg-violet-100 text-violet-800', dark: 'dark:bg-violet-500/15 dark:text-violet-300' },
  blue: { light: 'bg-blue-100 text-blue-800', dark: 'dark:bg-blue-500/15 dark:text-blue-300' },
  amber: { light: 'bg-amber-100 text-amber-900', dark: 'dark:bg-amber-500/15 dark:text-amber-300' },
  foreground: { light: 'bg-fg/10 text-fg', dark: 'dark:bg-fg/15 dark:text-fg' },
};

export type PromoHref = { kind: 'app'; path: string } | { kind: 'external'; url: string };

/**
 * An address from the server: an in-app path (one leading "/", not "//" nor "/\\") stays
 * in the application; an https page opens outside; anything else is dropped.
 */
export function promoHref(raw: unknown): PromoHref | null {
  if (typeof raw !== 'string') return null;
  const text = raw.trim();
  const controls = [...text].some((ch) => ch.charCodeAt(0) < 0x20);
  if (/^\/(?![/\\])/.test(text) && !controls) return { kind: 'app', path: text };
  try {
    const url = new URL(text);
    if (url.protocol === 'https:' && !url.username && !url.password) return { kind: 'external', url: url.href };
  } catch {
    // not an address
  }
  return null;
}

const text = (v: unknown, max = 2000) => (typeof v === 'string' ? v.slice(0, max) : '');
const mediaAddress = (v: unknown) => {
  const href = promoHref(v);
  return href ? (href.kind === 'app' ? href.path : href.url) : '';
};

function parseClip(raw: unknown, index: number): PromoClip | null {
  if (!raw || typeof raw !== 'object') return null;
  const c = raw as Record<string, unknown>;
  return {
    id: text(c.id, 100) || String(index),
    title: text(c.title, 200),
    description: text(c.description, 500),
    tags: Array.isArray(c.tags) ? c.tags.filter((t): t is string => typeof t === 'string').slice(0, 8) : [],
    poster: mediaAddress(c.poster),
    posterLight: mediaAddress(c.posterLight),
    video: mediaAddress(c.video),
    videoLight: mediaAddress(c.videoLight),
    placeholder: mediaAddress(c.placeholder),
  };
}

function parseCopy(raw: unknown): Partial<PromoCopy> {
  if (!raw || typeof raw !== 'object') return {};
  const c = raw as Record<string, unknown>;
  const points = Array.isArray(c.points)
    ? c.points.flatMap((p) =>
        p && typeof p === 'object' ? [{ title: text((p as PromoPoint).title, 200), body: text((p as PromoPoint).body, 600) }] : [],
      )
    : [];
  return {
    eyebrow: text(c.eyebrow, 120),
    title: text(c.title, 200),
    lead: text(c.lead),
    points,
    primaryLabel: text(c.primaryLabel, 80),
    secondaryLabel: text(c.secondaryLabel, 80),
    pillLabel: text(c.pillLabel, 80),
    pillAria: text(c.pillAria, 200),
  };
}

const ACCENTS = new Set<Accent>(['emerald', 'violet', 'blue', 'amber', 'foreground']);

/** The answer's promotion, checked; null when there is none or it carries no key. */
export function parsePromo(answer: unknown): LaunchPromo | null {
  const raw = answer && typeof answer === 'object' ? (answer as { promo?: unknown }).promo : null;
  if (!raw || typeof raw !== 'object') return null;
  const p = raw as Record<string, unknown>;
  const key = text(p.key, 100);
  if (!key) return null;
  const copy: Record<string, Partial<PromoCopy>> = {};
  if (p.copy && typeof p.copy === 'object') {
    for (const [language, entry] of Object.entries(p.copy as Record<string, unknown>)) copy[language] = parseCopy(entry);
  }
  const accent = (p.pill as { accent?: unknown } | undefined)?.accent;
  const primary = (p.primary ?? {}) as { mode?: unknown; href?: unknown };
  const secondary = p.secondary as { href?: unknown } | undefined;
  const href = (v: unknown) => {
    const h = promoHref(v);
    return h ? (h.kind === 'app' ? h.path : h.url) : null;
  };
  return {
    key,
    copy,
    pointIcons: Array.isArray(p.pointIcons) ? p.pointIcons.filter((i): i is string => typeof i === 'string') : [],
    clips: Array.isArray(p.clips) ? p.clips.flatMap((c, i) => parseClip(c, i) ?? []) : [],
    pill: { accent: ACCENTS.has(accent as Accent) ? (accent as Accent) : 'foreground' },
    primary: { mode: text(primary.mode, 40), href: href(primary.href) },
    secondary: secondary ? { href: href(secondary.href) } : null,
  };
}

const EMPTY_COPY: PromoCopy = {
  eyebrow: '',
  title: '',
  lead: '',
  points: [],
  primaryLabel: '',
  secondaryLabel: '',
  pillLabel: '',
  pillAria: '',
};

/** The copy in the interface language, else the default language's, else the first, else empty. */
export function copyFor(promo: Pick<LaunchPromo, 'copy'>, language: string): PromoCopy {
  const entries = Object.entries(promo.copy);
  const entry = promo.copy[language] ?? promo.copy[DEFAULT_LANGUAGE] ?? entries[0]?.[1] ?? {};
  return { ...EMPTY_COPY, ...entry, points: entry.points ?? [] };
}

export async function fetchLaunchPromo(placement: Placement): Promise<LaunchPromo | null> {
  return parsePromo(await api.get('/games/launch-promo/', { params: { placement } }));
}

export function useLaunchPromoQuery(placement: Placement, enabled = true) {
  return useQuery({
    queryKey: ['launch-promo', placement],
    queryFn: () => fetchLaunchPromo(placement),
    staleTime: 5 * 60_000,
    gcTime: 30 * 60_000,
    retry: 1,
    enabled,
  });
}
