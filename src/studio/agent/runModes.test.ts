import { afterEach, describe, expect, it, vi } from 'vitest';
import { acceptFrameMessage, classifyReport, reportErrors } from './gameErrors';
import {
  activeRunMode,
  debouncedSaver,
  modeInEffect,
  offeredModes,
  pickMode,
  resolveTier,
  savedModeValue,
  startingMode,
  tierInEffect,
  tierPicker,
} from './runModes';

describe('run modes', () => {
  it('offers Auto only with the orchestration experiment', () => {
    expect(offeredModes(false)).toEqual(['agent', 'plan']);
    expect(offeredModes(true)).toEqual(['auto', 'agent', 'plan']);
  });

  it.each([
    ['auto', false, { planMode: false, buildPicked: false }, 'agent'],
    ['auto', true, { planMode: false, buildPicked: false }, 'auto'],
    ['agent', true, { planMode: false, buildPicked: false }, 'auto'],
    ['plan', false, { planMode: true, buildPicked: false }, 'plan'],
    ['talk', true, { planMode: true, buildPicked: false }, 'plan'],
  ])('a game saved as %s (auto offered: %s) starts in %j -> %s', (saved, auto, choice, mode) => {
    const start = startingMode(saved, auto);
    expect(start).toEqual(choice);
    expect(modeInEffect(start!, auto)).toBe(mode);
  });

  it('nothing applies without a saved mode when Auto is not offered', () => {
    expect(startingMode(null, false)).toBeNull();
  });

  it('picking and locking', () => {
    expect(modeInEffect(pickMode('agent'), true)).toBe('agent');
    expect(modeInEffect(pickMode('auto'), true)).toBe('auto');
    expect(modeInEffect(pickMode('plan'), true, 'trailer')).toBe('trailer');
    expect(['talk', 'auto', 'trailer', 'canvas', 'agent', 'plan'].map((m) => savedModeValue(m as never))).toEqual([
      'plan',
      '',
      '',
      '',
      'agent',
      'plan',
    ]);
  });

  it('the active run mode follows the status, then the start, then the game', () => {
    expect(activeRunMode(true, 'plan', 'agent', 'auto')).toBe('plan');
    expect(activeRunMode(true, null, 'agent', 'auto')).toBe('agent');
    expect(activeRunMode(true, null, null, 'auto')).toBe('auto');
    expect(activeRunMode(false, 'plan', 'agent', 'auto')).toBeNull();
  });

  afterEach(() => vi.useRealTimers());
  it('Plan then Build within 300 ms saves only Build', () => {
    vi.useFakeTimers();
    const save = vi.fn();
    const saver = debouncedSaver(save, 300);
    saver.setSaved('');
    saver.change(savedModeValue('plan'));
    vi.advanceTimersByTime(200);
    saver.change(savedModeValue('agent'));
    vi.advanceTimersByTime(300);
    expect(save.mock.calls).toEqual([['agent']]);
    saver.change('agent');
    vi.advanceTimersByTime(300);
    expect(save).toHaveBeenCalledTimes(1);
  });
});

describe('model tiers', () => {
  const builtIn = [
    { key: 'balanced', label: 'Balanced' },
    { key: 'premium', label: 'Premium', default: true },
  ];
  it.each([
    ['premium', builtIn, 'premium'],
    [' balanced ', builtIn, 'balanced'],
    ['smart', builtIn, 'balanced'],
    [
      'FAST',
      [
        { key: 'quellin-flash', label: 'F' },
        { key: 'balanced', label: 'B' },
      ],
      'quellin-flash',
    ],
    ['smart', [{ key: 'quellin-35', label: 'S' }], 'quellin-35'],
    ['tobble', [{ key: 'x', label: 'X' }], 'x'],
    ['', builtIn, 'premium'],
    [
      'unknown',
      [
        { key: 'a', label: 'A' },
        { key: 'zarvane', label: 'Z' },
      ],
      'zarvane',
    ],
  ])('%s resolves to %s', (key, tiers, want) => {
    expect(resolveTier(key, tiers)).toBe(want);
  });

  it('the picker is hidden until the engine is known and shown for the named arm or legacy Godot users', () => {
    expect(tierPicker({ experiments: { web_model_picker: 'named' } }, null)).toMatchObject({ picker: 'hidden', ready: false });
    expect(tierPicker({ experiments: { web_model_picker: 'named' } }, 'web')).toMatchObject({
      picker: 'catalog',
      defaultTierKey: 'premium',
    });
    expect(tierPicker({ experiments: {} }, 'web').picker).toBe('hidden');
    const legacy = tierPicker({ can_use_legacy_models: true, legacy_model_tiers: [{ key: 'zarvane', label: 'Z' }] }, 'godot');
    expect(legacy).toMatchObject({ picker: 'catalog', defaultTierKey: 'zarvane' });
    expect(tierInEffect(legacy, null, null, null)).toBe('zarvane');
    expect(tierInEffect(tierPicker({}, 'web'), null, 'smart', 'premium')).toBe('balanced');
  });
});

describe('game frame reports', () => {
  const frameWindow = {};
  const frame = { window: frameWindow, origin: 'https://play.korvel.example' };
  const isPlay = (o: string) => /^https:\/\/play(-[a-z0-9]+)?\.korvel\.example$/.test(o);
  it.each([
    [{ origin: frame.origin, source: frameWindow }, true, true],
    [{ origin: frame.origin, source: {} }, true, false],
    [{ origin: 'https://evil.example', source: frameWindow }, true, false],
    [{ origin: 'http://localhost:5173', source: frameWindow }, true, false],
  ])('message %# accepted: %s -> %s', (event, dev, ok) => {
    expect(acceptFrameMessage(event as never, frame, isPlay, dev)).toBe(ok);
  });
  it('development origins only in development builds, and only as the frame origin', () => {
    const local = { window: frameWindow, origin: 'http://localhost:5173' };
    expect(acceptFrameMessage({ origin: local.origin, source: frameWindow } as never, local, isPlay, true)).toBe(true);
    expect(acceptFrameMessage({ origin: local.origin, source: frameWindow } as never, local, isPlay, false)).toBe(false);
  });

  it.each([
    [[{ type: 'error', message: 'TypeError: x is undefined' }], 'fixable'],
    [[{ type: 'error', message: 'Array buffer allocation failed' }], 'oom'],
    [[{ type: 'error', message: 'Error creating WebGL context.' }], 'graphics'],
    [[{ type: 'error', message: 'Failed to fetch' }], 'infra'],
    [[{ type: 'error', message: 'Load failed.' }], 'infra'],
    [[{ type: 'error', message: 'wasm SIMD unsupported' }], 'browser-compat'],
    [[{ type: 'error', message: 'ResizeObserver loop limit exceeded' }], null],
    [[{ type: 'error', level: 'warning', message: 'boom' }], null],
    [[{ type: 'error', message: 'WARNING: something' }], null],
    [[{ type: 'error', message: 'USER SCRIPT ERROR: bad' }], 'fixable'],
    [
      [
        { type: 'error', message: 'WARNING: x' },
        { type: 'error', message: 'at: foo (res://a.gd:3)' },
      ],
      null,
    ],
    [
      [
        {
          type: 'error',
          message: "Failed to execute 'shaderSource' on 'WebGLRenderingContext': parameter 1 is not of type 'WebGLShader'. null",
        },
      ],
      'graphics',
    ],
  ])('classifies %j as %s', (errors, kind) => {
    expect(classifyReport(errors as never)?.kind ?? null).toBe(kind);
  });

  it('reads single-error messages and ignores others', () => {
    expect(reportErrors({ type: 'hello' })).toBeNull();
    expect(reportErrors({ errorType: 'TypeError', message: 'bad', lineno: 3 })).toEqual([
      expect.objectContaining({ type: 'TypeError', message: 'bad', line: 3 }),
    ]);
  });
});
