import { renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { forcedReloadAllowed, resetChunkReloadStateForTests } from '../../lib/chunkReload';
import { createSafeStorage } from '../../lib/storage/safeStorage';
import { runStateBusy, useReloadGuard } from './usePageGuards';

const idle = { isGenerating: false, isRouting: false, isSendingNew: false, isSendingContinue: false };

describe('studio page guards', () => {
  afterEach(() => resetChunkReloadStateForTests());

  it.each([
    [idle, false],
    [{ ...idle, isGenerating: true }, true],
    [{ ...idle, isRouting: true }, true],
    [{ ...idle, isSendingNew: true }, true],
    [{ ...idle, isSendingContinue: true }, true],
  ])('run state %o holds the page: %s', (flags, busy) => {
    expect(runStateBusy(flags)).toBe(busy);
  });

  it('blocks a forced reload only while a guard is held, and two guards release independently', () => {
    const storage = createSafeStorage(() => null);
    const code = renderHook(({ held }) => useReloadGuard(held), { initialProps: { held: true } });
    const run = renderHook(({ held }) => useReloadGuard(held), { initialProps: { held: true } });
    expect(forcedReloadAllowed({ storage })).toBe(false);
    code.rerender({ held: false });
    expect(forcedReloadAllowed({ storage })).toBe(false);
    run.unmount();
    expect(forcedReloadAllowed({ storage })).toBe(true);
    code.rerender({ held: true });
    code.rerender({ held: true });
    expect(forcedReloadAllowed({ storage })).toBe(false);
    code.unmount();
    expect(forcedReloadAllowed({ storage })).toBe(true);
  });
});
