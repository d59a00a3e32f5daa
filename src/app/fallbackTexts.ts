// Texts of the two full-page failure messages (namespace common). The start-up shows
// them without React when the application module itself cannot load, so they live
// outside the boundaries, with their English carried here.
import { buildSendsReports } from '../lib/errorReporting/dsn';

export const CRASH_TEXTS = {
  'crash.title': 'Something went wrong.',
  'crash.notified':
    "We've been notified. Please reload the app — if it keeps happening, let us know on Discord and include the time it crashed.",
  'crash.notSent':
    'This build sends no error reports, so nothing was sent. Please reload the app — if it keeps happening, let us know on Discord and include the time it crashed.',
  'crash.chunk': "Couldn't finish loading this page — a new version was just released.",
  'crash.reload': 'Reload',
} as const;

export type CrashTextKey = keyof typeof CRASH_TEXTS;

/** The crash screen's text: it says a report went out only when this build sends any. */
export function crashBodyKey(sendsReports: boolean = buildSendsReports()): CrashTextKey {
  return sendsReports ? 'crash.notified' : 'crash.notSent';
}

export const APP_ERROR_TITLE = CRASH_TEXTS['crash.title'];
export const CHUNK_ERROR_TEXT = CRASH_TEXTS['crash.chunk'];
export const RELOAD_LABEL = CRASH_TEXTS['crash.reload'];
/** The English crash text of this build. */
export const appErrorText = (sendsReports?: boolean) => CRASH_TEXTS[crashBodyKey(sendsReports)];
