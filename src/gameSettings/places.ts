// The manage places this area fills; kept apart from the components so the studio page
// can ask without loading them.
export const SETTINGS_PLACES = ['store', 'who', 'platforms', 'team', 'settings', 'community'] as const;
export const ownsPlace = (place: string): boolean => (SETTINGS_PLACES as readonly string[]).includes(place);
