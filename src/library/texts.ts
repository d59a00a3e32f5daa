// Texts of the library and the saved page (namespace "saved"), with English defaults.
import { useTranslation } from 'react-i18next';
import { useTexts } from '../lib/i18n/useTexts';

export const SAVED_TEXTS = {
  'library.title': 'Library',
  'library.subtitle': 'Every game you own or help build.',
  'library.search': 'Search your games',
  'library.clearSearch': 'Clear search',
  'library.filters': 'Filter your games',
  'filter.all': 'All',
  'filter.live': 'Live',
  'filter.drafts': 'Drafts',
  'filter.private': 'Private',
  'filter.plans': 'Plans',
  'filter.archived': 'Archived',
  'library.newGame': 'New game',
  'library.newGameTitle': 'Start something new',
  'library.newGameBody': 'Describe your idea and Korvel builds it',
  'library.showMore': 'Show more',
  'library.layoutList': 'List',
  'library.layoutCards': 'Cards',
  'empty.search': 'No games match “{{query}}”',
  'empty.searchBody': 'Try another name.',
  'empty.all': 'Your games will show up here',
  'empty.allBody': 'Describe a game and it appears here while it builds.',
  'empty.start': 'Start a game',
  'empty.live': 'No live games yet',
  'empty.drafts': 'No drafts',
  'empty.private': 'No private games',
  'empty.archived': 'Nothing archived',
  'empty.plans': 'No plans waiting',
  'empty.seeAll': 'See all your games',
  archivedNote: "Archived games stay playable for everyone who has them. They're just out of your lists, the rail and Home.",
  'status.live': 'Live',
  'status.livePlaying': 'Live · {{value}} playing',
  'status.building': 'Building',
  'status.buildingPercent': 'Building {{percent}}',
  'status.queued': 'Starting',
  'status.needs_input': 'Needs your answer',
  'status.plan_ready': 'Plan ready',
  'status.failed': 'Build failed',
  'status.paused': 'Paused',
  'status.private': 'Private',
  'status.draft': 'Draft',
  'fact.players_one': '{{value}} player this week',
  'fact.players_other': '{{value}} players this week',
  'fact.published': 'Published {{time}}',
  'fact.noPlayers': 'No players yet',
  'fact.edited': 'Edited {{time}}',
  'menu.more': 'More actions for {{name}}',
  'menu.continue': 'Continue building',
  'menu.pin': 'Pin to profile',
  'menu.unpin': 'Unpin from profile',
  'menu.archive': 'Archive',
  'menu.unarchive': 'Unarchive',
  'menu.delete': 'Delete',
  'toast.pinned': 'Pinned to your profile',
  'toast.unpinned': 'Unpinned from your profile',
  'toast.pinLimit': 'Your profile holds {{max}} pinned games. Unpin one first.',
  'toast.pinFailed': "We couldn't change the pin. Try again.",
  'toast.archived': '{{name}} archived',
  'toast.archivedBody': "It's still playable. Find it under Archived in Create.",
  'toast.undo': 'Undo',
  'toast.back': '{{name}} is back in your games',
  'toast.backFailed': "We couldn't bring it back. Try again.",
  'toast.archiveFailed': "We couldn't archive it. Try again.",
  'toast.deleted': '{{name}} was deleted',
  'delete.title': 'Delete {{name}}?',
  'delete.body': "The game, its builds and its page are gone for good. This can't be undone.",
  'delete.confirm': 'Delete game',
  'delete.cancel': 'Cancel',
  'delete.running': 'Deleting…',
  'delete.failed': "We couldn't delete it. Try again.",
  'plan.badge': 'Plan',
  'plan.untitled': 'Untitled plan',
  'plan.ready': 'Ready to build',
  'plan.planning': 'Planning · {{done}} of {{total}}',
  'plan.review': 'Review plan',
  'plan.continue': 'Continue planning',
  'saved.title': 'Saved',
  'saved.subtitle': 'The games you played and liked, and the creators you follow.',
  'tab.recent': 'Recently played',
  'tab.favorites': 'Favorites',
  'tab.following': 'Following',
  'recent.played': 'Played {{when}}',
  'recent.total': '{{time}} in all',
  'recent.updated': 'Updated',
  'recent.online': '{{count}} online',
  'recent.join': 'Join',
  'recent.play': 'Play',
  'recent.continue': 'Continue',
  'heart.add': 'Add {{name}} to favorites',
  'heart.remove': 'Remove {{name}} from favorites',
  'favorites.saved': 'Saved {{when}}',
  'favorites.removed': 'Removed {{name}} from favorites',
  'favorites.removeFailed': "We couldn't remove {{name}} from your favorites. It's back in the list.",
  'following.creators': 'Creators you follow',
  'following.games_one': '{{count}} game',
  'following.games_other': '{{count}} games',
  'following.follow': 'Follow',
  'following.following': 'Following',
  'following.unfollowFailed': "We couldn't unfollow {{name}}. You still follow them.",
  'following.followFailed': "We couldn't follow {{name}}. Try again.",
  'following.new': 'New from creators you follow',
  'following.newBody': 'Games they put out in the last 30 days.',
  'following.nothingNew': 'Nothing new this month',
  'following.none': "You're not following anyone yet",
  'following.find': 'Find creators on Play',
  'empty.recent': 'Nothing played yet',
  'empty.recentBody': 'Games you play show up here, so you can pick up where you left off.',
  'empty.recentAction': 'Find something to play',
  'empty.favorites': 'No favorites yet',
  'empty.favoritesBody': 'Tap the heart on any game to keep it here.',
  'empty.favoritesAction': 'Browse games',
  loading: 'Loading…',
  'aside.creators_one': '{{count}} creator you follow',
  'aside.creators_other': '{{count}} creators you follow',
  'aside.seeAll': 'See all',
  'aside.invite': 'Follow creators you like and their new games show up here.',
  'aside.find': 'Find creators',
} as const;

export type SavedTextKey = keyof typeof SAVED_TEXTS;
export const useSavedTexts = () => useTexts<SavedTextKey>('saved', SAVED_TEXTS, { suspense: false });

/** The interface language, for number and time forms. */
export function useLanguage(): string {
  const { i18n } = useTranslation();
  return i18n.resolvedLanguage ?? i18n.language ?? 'en';
}

/** A plural text of a namespace: the language's own form when loaded, else the English one or other. */
export function usePlural(namespace: string, defaults: Record<string, string>) {
  const { t, ready } = useTranslation(namespace, { useSuspense: false });
  return (base: string, count: number, vars: Record<string, string | number> = {}) => {
    const fallback = defaults[`${base}_${count === 1 ? 'one' : 'other'}`] ?? defaults[`${base}_other`] ?? base;
    const all: Record<string, string | number> = { count, ...vars };
    return ready
      ? t(base, { ...all, defaultValue: fallback })
      : fallback.replace(/\{\{\s*(\w+)\s*\}\}/g, (w, k: string) => String(all[k] ?? w));
  };
}
export const useSavedPlural = () => usePlural('saved', SAVED_TEXTS);
