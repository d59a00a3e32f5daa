import { describe, expect, it } from 'vitest';
import { pressThumb, REASONS, rollback, withEntry, type FeedbackEntry } from './feedback';

const entry = (rating: FeedbackEntry['rating'], reason_codes: string[] = [], comment = ''): FeedbackEntry => ({
  session_id: 's1',
  rating,
  reason_codes,
  comment,
});

describe('turn feedback', () => {
  it.each([
    [null, 'up', 'up', 'vote'],
    ['up', 'up', null, 'retract'],
    ['up', 'down', 'down', 'flip'],
    ['down', 'down', null, 'retract'],
  ] as const)('rating %s, pressing %s → %s (%s)', (current, pressed, rating, action) => {
    expect(pressThumb(current, pressed)).toEqual({ rating, action });
  });

  it('rolls a failed vote back to the earlier entry', () => {
    const before = entry(null);
    const applied = entry('up');
    expect(rollback(withEntry([before], applied), applied, before)).toEqual([before]);
  });

  it('keeps a newer vote when an older one fails after it', () => {
    const first = entry('up');
    const newer = entry('down', ['broken']);
    const held = withEntry(withEntry([], first), newer);
    expect(rollback(held, first, entry(null))).toEqual([newer]);
  });

  it('offers reason chips for every turn kind and rating', () => {
    for (const kind of Object.values(REASONS)) expect(kind.down.length && kind.up.length).toBeTruthy();
    expect(REASONS.message.up).toEqual(['helpful', 'clear']);
  });
});
