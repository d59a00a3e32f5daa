import { describe, expect, it } from 'vitest';
import { relativeTime } from './relativeTime';

const now = Date.UTC(2026, 5, 15, 12, 0, 0);
const ago = (sec: number) => new Date(now - sec * 1000).toISOString();

describe('the time beside an answer', () => {
  it.each([
    ['under a minute', ago(59), 'en', 'just now'],
    ['minutes', ago(5 * 60), 'en', '5m ago'],
    ['hours', ago(3 * 3600), 'en', '3h ago'],
    ['days under a week', ago(6 * 86400), 'en', '6d ago'],
    ['weeks under five', ago(4 * 7 * 86400), 'en', '4w ago'],
    ['older: the local date', ago(60 * 86400), 'en', new Intl.DateTimeFormat('en').format(now - 60 * 86400_000)],
    ['another language, asked twice', ago(5 * 60), 'ru', new Intl.RelativeTimeFormat('ru', { style: 'narrow' }).format(-5, 'minute')],
    ['another language, asked twice', ago(5 * 60), 'ru', new Intl.RelativeTimeFormat('ru', { style: 'narrow' }).format(-5, 'minute')],
    ['a language tag the engine refuses falls back to English', ago(5 * 60), 'not a tag!', '5m ago'],
    ['a bad time shows nothing', 'yesterday-ish', 'en', ''],
  ])('%s', (_, iso, locale, want) => expect(relativeTime(iso, now, locale, 'just now')).toBe(want));
});
