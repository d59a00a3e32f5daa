import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { localStore } from '../../lib/storage/safeStorage';
import { useModes } from './ModePickers';

const auth = vi.hoisted(() => {
  const patch = vi.fn(async () => ({}));
  return { patch, api: { patch }, user: undefined as unknown as Record<string, unknown> };
});
const events = vi.hoisted(() => [] as [string, Record<string, unknown>][]);
vi.mock('../../auth/AuthProvider', () => ({ useAuth: () => ({ api: auth.api, user: auth.user }) }));
vi.mock('../../lib/telemetry', () => ({ productEvent: (name: string, props: Record<string, unknown>) => void events.push([name, props]) }));

interface Args {
  defaultRunMode?: string | null;
  defaultTierId?: string | null;
  locked?: 'trailer' | null;
  orchestration?: boolean;
}

function mount(a: Args = {}) {
  auth.user = { id: 1, experiments: { web_model_picker: 'named', orchestration: a.orchestration ?? false } };
  let planMode = false;
  const setPlanMode = vi.fn((on: boolean) => void (planMode = on));
  const hook = renderHook(() =>
    useModes({
      gameId: 9,
      defaultRunMode: a.defaultRunMode ?? null,
      defaultTierId: a.defaultTierId ?? null,
      engineKind: 'web',
      planMode,
      setPlanMode,
      lockedRunMode: a.locked ?? null,
    }),
  );
  return { hook, setPlanMode };
}

const saved = () => auth.patch.mock.calls.map((c) => (c as unknown[])[1]);

describe('saving the picked run mode and tier on the game', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    auth.patch.mockClear();
    events.length = 0;
    localStore.remove('model-picker:web:studio:9');
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    { name: 'Plan then Build within 300 ms saves only "agent"', picks: ['plan', 'agent'], want: [{ default_run_mode: 'agent' }] },
    { name: 'a pick equal to the saved mode is not saved', picks: ['plan'], saved: 'plan', want: [] },
    { name: 'Auto is saved as an empty value', picks: ['auto'], orchestration: true, saved: 'agent', want: [{ default_run_mode: '' }] },
  ])('$name', async ({ picks, saved: was, orchestration, want }) => {
    const { hook } = mount({ defaultRunMode: was ?? null, orchestration });
    for (const p of picks) act(() => hook.result.current.pick(p as 'plan'));
    await act(async () => void vi.advanceTimersByTime(299));
    expect(saved()).toEqual([]);
    await act(async () => void vi.advanceTimersByTime(1));
    expect(saved()).toEqual(want);
  });

  it('a locked mode is shown and never saved', async () => {
    const { hook } = mount({ locked: 'trailer' });
    act(() => hook.result.current.pick('plan'));
    await act(async () => void vi.advanceTimersByTime(1000));
    expect(hook.result.current.runMode).toBe('trailer');
    expect(saved()).toEqual([]);
  });

  it('a picked tier is in effect at once, remembered at once, saved after 300 ms and recorded once', async () => {
    const { hook } = mount({ defaultTierId: 'premium' });
    expect(hook.result.current.tier).toBe('premium');
    act(() => hook.result.current.pickTier('balanced'));
    expect(hook.result.current.tier).toBe('balanced'); // the held game still says "premium"
    expect(localStore.get('model-picker:web:studio:9')).toBe('balanced');
    act(() => hook.result.current.pickTier('balanced'));
    await act(async () => void vi.advanceTimersByTime(300));
    expect(saved()).toEqual([{ default_tier_id: 'balanced' }]);
    expect(events).toEqual([
      [
        'Model Tier Selected',
        {
          tier: 'balanced',
          previous_tier: 'premium',
          picker: 'catalog',
          picker_arm: 'named',
          surface: 'studio',
          engine_kind: 'web',
          game_id: 9,
        },
      ],
    ]);
  });

  it('switching back to the saved tier within 300 ms saves nothing', async () => {
    const { hook } = mount({ defaultTierId: 'premium' });
    act(() => hook.result.current.pickTier('balanced'));
    act(() => hook.result.current.pickTier('premium'));
    await act(async () => void vi.advanceTimersByTime(1000));
    expect(saved()).toEqual([]);
    expect(hook.result.current.tier).toBe('premium');
  });
});
