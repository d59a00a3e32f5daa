// English texts of the "common" namespace used by the application frame, carried in
// code as the defaults of the locale files.
import { useTexts } from './useTexts';

export const FRAME_TEXTS = {
  'toaster.label': 'Notifications',
  'toaster.close': 'Close',
  'notFound.title': 'Page Not Found | Korvel',
  'notFound.code': '404',
  'notFound.heading': 'Page not found',
  'notFound.text': "The page you're looking for doesn't exist or has been moved.",
  'notFound.goHome': 'Go home',
  'serverStatus.offline.title': "You're offline",
  'serverStatus.offline.text': "Your device isn't connected to the internet. Reconnect and we'll pick up right where you left off.",
  'serverStatus.serverError.title': 'Our servers are having trouble',
  'serverStatus.serverError.text': "This one's on us, not your connection — our servers returned an error. We're retrying automatically.",
  'serverStatus.unreachable.title': 'Unable to reach our servers',
  'serverStatus.unreachable.text': 'This might be a temporary issue with your connection or our servers. Please try again in a moment.',
  'serverStatus.retryIn': 'Trying again in {{seconds}}s',
  'serverStatus.retrying': 'Retrying...',
  'serverStatus.retry': 'Retry connection',
  'serverStatus.logOut': 'Log out',
} as const;

export type FrameTextKey = keyof typeof FRAME_TEXTS;

/** Without suspense: the frame must show even while the language files load. */
export const useFrameTexts = () => useTexts<FrameTextKey>('common', FRAME_TEXTS, { suspense: false });
