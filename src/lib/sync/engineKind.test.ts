import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SyncController } from './controller';
import { FakeNative, testDeps } from './fakeNative';
import { syncEngineKind } from './types';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

// Only a record that says "web" syncs under the web rules; anything else is an
// engine game whose scripts and scenes must stay inside the sync rules.
const RECORDS: Array<[string, Record<string, unknown>, 'web' | 'godot']> = [
  ['"web"', { engine_kind: 'web' }, 'web'],
  ['"godot"', { engine_kind: 'godot' }, 'godot'],
  ['null', { engine_kind: null }, 'godot'],
  ['absent', {}, 'godot'],
  ['an unknown kind', { engine_kind: 'unity' }, 'godot'],
  ['"Web" in another case', { engine_kind: 'Web' }, 'godot'],
  ['a number', { engine_kind: 1 }, 'godot'],
];

describe('the session engine kind of a game record', () => {
  it.each(RECORDS)('engine_kind %s starts the session as %s', async (_what, record, expected) => {
    expect(syncEngineKind(record.engine_kind)).toBe(expected);
    const native = new FakeNative('7');
    const c = new SyncController(7, testDeps(native, {}));
    await c.start({ enabled: true, engineKind: syncEngineKind(record.engine_kind) });
    await vi.advanceTimersByTimeAsync(0);
    expect(native.callsOf('start_sync')).toEqual([expect.objectContaining({ gameId: '7', engineKind: expected })]);
    c.stop();
  });
});
