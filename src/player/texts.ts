// English texts of the "play" namespace, carried in code as the defaults of the locale
// files (public/locales/<language>/play.json hold the same keys).
import { useTexts } from '../lib/i18n/useTexts';

export const PLAY_TEXTS = {
  'notReady.title': 'This game is still being built',
  'notReady.body': 'Come back in a few minutes.',
  loading: 'Loading {{name}}',
  'failed.title': "This game didn't load",
  'failed.body': 'Check your connection and try again.',
  'failed.retry': 'Try again',
  'desktop.title': '{{name}} is a desktop game',
  'desktop.openStudio': 'Open in Studio',
  'notFound.title': 'Game not found',
  'notFound.body': "This game doesn't exist or isn't public.",
  'notFound.discover': 'Find another game',
  'rotate.title': 'Rotate your device',
  'rotate.portrait': 'This game is made to play upright',
  'rotate.landscape': 'This game is made to play sideways',
  'rotate.inApp': 'Opened inside an app? For the best experience, open this link in Safari (iPhone) or Chrome (Android).',
  'rotate.copyLink': 'Copy link',
  'rotate.copied': 'Link copied',
  'prompt.playAnyway': 'Play anyway',
  'touch.title': 'This game needs a keyboard or a controller',
  'touch.body': "It doesn't have touch controls yet, so it can't be played by touch alone.",
  'touch.findAnother': 'Find another game',
  'panel.menu': 'Korvel menu',
  'panel.settings': 'Settings',
  'panel.close': 'Close',
  'menu.home': 'Home',
  'menu.discover': 'Discover',
  'menu.yourGames': 'Your games',
  'menu.openFullPage': 'Open full page',
  'menu.backToEditing': 'Back to editing',
  'menu.signIn': 'Sign in',
  'menu.signUp': 'Sign up',
  'settings.sound': 'Sound',
  'settings.soundOn': 'Sound on',
  'settings.volume': 'Volume',
  'settings.view': 'View',
  'settings.fullscreen': 'Fullscreen',
  'frame.title': '{{name}} game',
  'share.copied': 'Link copied',
  'share.failed': "Couldn't copy the link",
  'rail.favorite': 'Favorite',
  'rail.favoriteCount': 'Favorite ({{count}})',
  'rail.favorited': 'Favorited',
} as const;

export type PlayTextKey = keyof typeof PLAY_TEXTS;

export function usePlayTexts() {
  return useTexts<PlayTextKey>('play', PLAY_TEXTS, { suspense: false });
}
