import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../lib/api/client';
import type { GenerationStatus } from '../agent/types';
import { applyStatus, cancelGeneration } from './lifecycle';
import { testStudioPorts } from './testPorts';
import { createStudioCore } from './studioCore';

function rig(post: (path: string) => Promise<unknown> = async () => ({})) {
  const calls: { path: string }[] = [];
  const emitted: [string, Record<string, unknown>][] = [];
  const notified: unknown[] = [];
  const api = {
    get: vi.fn(async () => ({ id: 7, name: 'Seven', chat_messages: [] })),
    post: vi.fn(async (path: string) => {
      calls.push({ path });
      return post(path);
    }),
  } as unknown as ApiClient;
  const { ports } = testStudioPorts(api, {
    notifyBuildFinished: (a) => void notified.push(a),
    emit: (name, detail) => void emitted.push([name, detail]),
  });
  const studio = createStudioCore(ports, 7, { isPlayHostOrigin: () => false, development: false });
  const { core, store: s } = studio;
  s.setState({
    game: { id: 7, name: 'Seven' },
    sessionId: 'run-1',
    isGenerating: true,
    messages: [
      { role: 'user', content: 'make it red', timestamp: 't', message_type: 'text', session_id: 'run-1' },
      {
        role: 'assistant',
        content: 'Applying changes...',
        timestamp: 't',
        message_type: 'generation',
        session_id: 'run-1',
        metadata: { status: 'in_progress', steps: [] },
      },
    ],
  });
  return { core, store: s, calls, emitted, notified, stop: studio.stop };
}

const report = (over: Partial<GenerationStatus>): GenerationStatus => ({ session_id: 'run-1', active: false, ...over });
const texts = (s: ReturnType<typeof rig>['store']) => s.getState().messages.map((m) => m.content);

describe('run lifecycle', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('a complete report repeated by later polls acts once', () => {
    const r = rig();
    const done = report({ status: 'complete', playable: true, game_url: 'https://play.korvel.example/g/abcdefabcdef/' });
    applyStatus(r.core, done);
    applyStatus(r.core, { ...done });
    applyStatus(r.core, { ...done, activity_delta: [] });
    expect(texts(r.store).filter((t) => t === 'Your game is ready! Open the preview to play.')).toHaveLength(1);
    expect(r.notified).toEqual([{ gameId: 7, gameName: 'Seven', ok: true }]);
    expect(r.store.getState()).toMatchObject({ isGenerating: false, build: { gameUrl: 'https://play.korvel.example/g/abcdefabcdef/' } });
    r.stop();
  });

  it('a new build clears the flag of unbuilt code edits', () => {
    const r = rig();
    r.store.setState({
      build: {
        ...r.store.getState().build,
        gameUrl: 'https://play.korvel.example/g/aaaaaaaaaaaa/',
        loadedUrl: 'https://play.korvel.example/g/aaaaaaaaaaaa/',
        firstShown: true,
        playable: true,
      },
    });
    r.store.setState({ unbuiltCodeEdits: true });
    applyStatus(
      r.core,
      report({ status: 'in_progress', active: true, playable: true, game_url: 'https://play.korvel.example/g/bbbbbbbbbbbb/' }),
    );
    expect(r.store.getState().build.pendingGameUrl).toBe('https://play.korvel.example/g/bbbbbbbbbbbb/');
    expect(r.store.getState().unbuiltCodeEdits).toBe(false);
    r.stop();
  });

  it('reports of other sessions are ignored', () => {
    const r = rig();
    applyStatus(r.core, report({ session_id: 'run-9', status: 'failed' }));
    expect(r.store.getState().isGenerating).toBe(true);
    expect(r.notified).toEqual([]);
    r.stop();
  });

  it('a failure adds one system error with the plain text, code and reference', () => {
    const r = rig();
    applyStatus(r.core, report({ status: 'failed', error_message: 'worker restarted', error_ref: 'R-1' }));
    const error = r.store.getState().messages.at(-1)!;
    expect(error).toMatchObject({
      message_type: 'system',
      metadata: { error_code: 'interrupted', error_ref: 'R-1', error_detail: 'worker restarted', system_error: true },
    });
    expect(r.notified).toEqual([{ gameId: 7, gameName: 'Seven', ok: false }]);
    r.stop();
  });

  it('cancel falls back after 20 s when the poll never reports the end', async () => {
    const r = rig(async () => Promise.reject(new Error('offline')));
    await cancelGeneration(r.core);
    expect(r.store.getState().isCancelling).toBe(true);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(r.store.getState()).toMatchObject({ isGenerating: false, isCancelling: false });
    expect(r.store.getState().messages[1].metadata).toMatchObject({ status: 'cancelled', summary: 'Generation cancelled.' });
    applyStatus(r.core, report({ status: 'cancelled' }));
    expect(texts(r.store).filter((t) => t === 'Generation cancelled.')).toHaveLength(1);
    r.stop();
  });

  it('a late cancel: the run completed before the cancel was answered, and the fallback stays quiet', async () => {
    let answer!: () => void;
    const r = rig(() => new Promise((resolve) => (answer = () => resolve({}))));
    const cancelling = cancelGeneration(r.core);
    applyStatus(r.core, report({ status: 'complete' }));
    answer();
    await cancelling;
    await vi.advanceTimersByTimeAsync(25_000);
    expect(texts(r.store)).not.toContain('Generation cancelled.');
    expect(r.store.getState().messages[1].metadata?.status).toBe('complete');
    r.stop();
  });

  it('a no-op cancel removes the run and hands the prompt back', () => {
    const r = rig();
    applyStatus(r.core, report({ status: 'cancelled', no_op_cancel: true }));
    expect(r.store.getState().messages).toEqual([]);
    expect(r.emitted).toEqual([['korvel:restore-prompt', { gameId: 7, text: 'make it red' }]]);
    applyStatus(r.core, report({ status: 'complete' }));
    expect(r.store.getState().messages).toEqual([]);
    r.stop();
  });
});
