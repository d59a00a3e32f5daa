import { describe, expect, test } from 'vitest';
import { canRename } from './PlanCardDialogs';

describe('renaming a plan', () => {
  test.each<[string, string, string | null, boolean]>([
    ['a new name', 'Harbor at dusk', 'Harbor lights', true],
    ['the same name', 'Harbor lights', 'Harbor lights', false],
    ['the same name with spaces around', '  Harbor lights ', 'Harbor lights', false],
    ['blank', '   ', 'Harbor lights', false],
    ['a first name for an untitled plan', 'Sky rails', null, true],
  ])('%s', (_name, typed, title, allowed) => expect(canRename(typed, title)).toBe(allowed));
});
