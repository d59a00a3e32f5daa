// The notification preferences record: missing flags read as on, a change merges into
// the cached record (categories key by key), and the grid's cells follow the channel
// switches.

export const GROUPS = ['ai', 'players', 'chats', 'people', 'numbers'] as const;
export type Group = (typeof GROUPS)[number];
export type Channel = 'push' | 'email';

export interface NotificationPrefs {
  email_enabled: boolean;
  push_enabled: boolean;
  categories: Record<Group, Record<Channel, boolean>>;
  daily_digest: boolean;
  analytics_digest: boolean;
  weekly_summary: boolean;
  browser_push: boolean;
  game_status_updates: boolean;
  game_comments: boolean;
  game_favorites: boolean;
}

const FLAGS = [
  'email_enabled',
  'push_enabled',
  'daily_digest',
  'analytics_digest',
  'weekly_summary',
  'browser_push',
  'game_status_updates',
  'game_comments',
  'game_favorites',
] as const;

const on = (v: unknown) => v !== false;

export function readPrefs(raw: unknown): NotificationPrefs {
  const r = (typeof raw === 'object' && raw !== null ? raw : {}) as Record<string, unknown>;
  const cats = (typeof r.categories === 'object' && r.categories !== null ? r.categories : {}) as Record<string, unknown>;
  const categories = Object.fromEntries(
    GROUPS.map((g) => {
      const c = (typeof cats[g] === 'object' && cats[g] !== null ? cats[g] : {}) as Record<string, unknown>;
      return [g, { push: on(c.push), email: on(c.email) }];
    }),
  ) as NotificationPrefs['categories'];
  const flags = Object.fromEntries(FLAGS.map((f) => [f, on(r[f])])) as Omit<NotificationPrefs, 'categories'>;
  return { ...flags, categories };
}

export type PrefsChange = Partial<Omit<NotificationPrefs, 'categories'>> & {
  categories?: Partial<Record<Group, Partial<Record<Channel, boolean>>>>;
};

export function mergePrefs(prefs: NotificationPrefs, change: PrefsChange): NotificationPrefs {
  const { categories, ...flags } = change;
  const merged = { ...prefs, ...flags, categories: { ...prefs.categories } };
  for (const g of GROUPS) {
    const c = categories?.[g];
    if (c) merged.categories[g] = { ...prefs.categories[g], ...c };
  }
  return merged;
}

/** A cell is off and locked while its channel's master switch is off. */
export function cellState(prefs: NotificationPrefs, group: Group, channel: Channel): { checked: boolean; disabled: boolean } {
  const master = channel === 'push' ? prefs.push_enabled : prefs.email_enabled;
  return master ? { checked: prefs.categories[group][channel], disabled: false } : { checked: false, disabled: true };
}

/** One switch for both digests: on only when both are, locked while e-mail is off. */
export function digestState(prefs: NotificationPrefs): { checked: boolean; disabled: boolean } {
  return { checked: prefs.daily_digest && prefs.analytics_digest, disabled: !prefs.email_enabled };
}

export const digestChange = (checked: boolean): PrefsChange => ({ daily_digest: checked, analytics_digest: checked });
