// The places of the manage pane and how a `manage` value names one of them.

export type PlaceKind = 'page' | 'settings' | 'tool';
export type PlaceGroup = 'audience' | 'store' | 'buildTools' | 'game';

export interface ManagePlace {
  id: string;
  group: PlaceGroup;
  kind: PlaceKind;
  /** The first page, then the others. */
  pages: string[];
}

export const MANAGE_PLACES: ManagePlace[] = [
  { id: 'overview', group: 'audience', kind: 'page', pages: ['overview'] },
  { id: 'numbers', group: 'audience', kind: 'page', pages: ['numbers', 'numbers-players', 'numbers-play', 'numbers-health'] },
  { id: 'community', group: 'audience', kind: 'page', pages: ['community', 'community-chat'] },
  { id: 'store', group: 'store', kind: 'settings', pages: ['information', 'media', 'appearance'] },
  { id: 'who', group: 'store', kind: 'page', pages: ['who'] },
  { id: 'platforms', group: 'store', kind: 'settings', pages: ['platforms'] },
  { id: 'services', group: 'buildTools', kind: 'tool', pages: ['services'] },
  { id: 'assets', group: 'buildTools', kind: 'tool', pages: ['assets'] },
  { id: 'code', group: 'buildTools', kind: 'tool', pages: ['code'] },
  { id: 'versions', group: 'buildTools', kind: 'page', pages: ['versions'] },
  { id: 'team', group: 'game', kind: 'page', pages: ['team'] },
  { id: 'settings', group: 'game', kind: 'settings', pages: ['advanced'] },
];

export const PLACE_GROUPS: PlaceGroup[] = ['audience', 'store', 'buildTools', 'game'];
export const DEFAULT_PLACE = 'overview';
export const STANDALONE_SECTIONS = ['steam', 'app-store'] as const;
export type StandaloneSection = (typeof STANDALONE_SECTIONS)[number];

const ALIASES: Record<string, string> = { access: 'who', preferences: 'who', exports: 'platforms' };

export interface ResolvedSection {
  place: ManagePlace;
  /** The page of the place the value named (its first page when it named the place). */
  page: string;
  standalone: StandaloneSection | null;
}

export const placeById = (id: string): ManagePlace => MANAGE_PLACES.find((p) => p.id === id) ?? MANAGE_PLACES[0];

/** The place a `manage` value opens; null for an empty or absent value (no pane). */
export function resolveSection(value: string | null | undefined): ResolvedSection | null {
  const key = (value ?? '').trim().toLowerCase();
  if (!key) return null;
  if ((STANDALONE_SECTIONS as readonly string[]).includes(key)) {
    const place = placeById('platforms');
    return { place, page: place.pages[0], standalone: key as StandaloneSection };
  }
  const id = ALIASES[key] ?? key;
  const byPlace = MANAGE_PLACES.find((p) => p.id === id);
  if (byPlace) return { place: byPlace, page: byPlace.pages[0], standalone: null };
  const byPage = MANAGE_PLACES.find((p) => p.pages.includes(id));
  if (byPage) return { place: byPage, page: id, standalone: null };
  const fallback = placeById(DEFAULT_PLACE);
  return { place: fallback, page: fallback.pages[0], standalone: null };
}

/** Pages a place lists in its switcher: community lists none until its badge store says so, and player chat only on request. */
export function visiblePages(place: ManagePlace, communityShown: boolean, chatRequested = false): string[] {
  if (place.id !== 'community') return place.pages.length > 1 ? place.pages : [];
  if (!communityShown) return [];
  return place.pages.filter((p) => p !== 'community-chat' || chatRequested);
}
