// English texts of the desktop features in the "shell" namespace (deep links, the
// updater), carried in code as the defaults of the locale files.
import { useTexts } from '../i18n/useTexts';
import { DEEP_LINK_TEXTS } from './deepLinks';

export const UPDATER_TEXTS = {
  'updater.restartingTitle': 'Restarting...',
  'updater.checkingTitle': 'Checking for updates…',
  'updater.downloadingTitle': 'Downloading update...',
  'updater.upToDateTitle': 'You’re up to date',
  'updater.readyTitle': 'Update ready',
  'updater.failedTitle': 'Update failed',
  'updater.downloadingBackgroundBody': 'Downloading Korvel {{version}}. You can keep working.',
  'updater.upToDateBody': 'You have the latest version of Korvel.',
  'updater.readyRestartBody': 'Korvel {{version}} is downloaded. Restart to finish updating.',
  'updater.restartNow': 'Restart now',
  'updater.later': 'Later',
  'updater.progressMb': '{{done}} MB of {{total}} MB ({{pct}}%)',
  'updater.close': 'Close',
  'updater.checkFailed': 'Could not check for updates',
  'updater.restartFailed': 'Could not restart. Quit and reopen Korvel to finish the update.',
} as const;

export const SHELL_TEXTS = { ...DEEP_LINK_TEXTS, ...UPDATER_TEXTS } as const;
export type ShellTextKey = keyof typeof SHELL_TEXTS;

/** Without suspense: these show over any page, even while its language files load. */
export const useShellTexts = () => useTexts<ShellTextKey>('shell', SHELL_TEXTS, { suspense: false });
