import { AxiosError, AxiosHeaders } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../lib/api/client';
import { englishAgentT } from '../agent/texts';
import type { StudioPorts } from './context';
import { sendMessage } from './dispatch';
import { steerDirect } from './steer';
import { createStudioCore } from './studioCore';

const failure = (status: number, data: unknown) =>
  new AxiosError('failed', 'ERR_BAD_RESPONSE', undefined, undefined, { status, data, statusText: '', headers: new AxiosHeaders(), config: { headers: new AxiosHeaders() } });

function rig(answers: ((body: Record<string, unknown>) => unknown)[], game: Record<string, unknown> = { id: 7, status: 'ready' }) {
  const bodies: Record<string, unknown>[] = [];
  const emitted: [string, Record<string, unknown>][] = [];
  const api = {
    get: vi.fn(async () => game),
    post: vi.fn(async (_path: string, body: Record<string, unknown>) => {
      bodies.push(body);
      const next = answers.shift();
      const result = next ? next(body) : {};
      if (result instanceof Error) throw result;
      return result;
    }),
  } as unknown as ApiClient;
  const kv = new Map<string, string>();
  const store = { get: (k: string) => kv.get(k) ?? null, set: (k: string, v: string) => void kv.set(k, v), remove: (k: string) => void kv.delete(k) };
  const ports: StudioPorts = {
    api,
    t: englishAgentT,
    user: () => null,
    navigate: () => undefined,
    notifyBuildFinished: () => undefined,
    toast: () => undefined,
    emit: (n, d) => void emitted.push([n, d]),
    local: store,
    session: store,
    log: { info() {}, warn() {}, error() {} },
    now: () => Date.now(),
    hidden: () => false,
    onVisible: () => () => undefined,
    askBeforeEveryBuild: false,
    defaultEngineOrigin: 'https://play.korvel.example',
  };
  const studio = createStudioCore(ports, 7, { isPlayHostOrigin: () => false, development: false });
  studio.store.setState({ game: { id: 7, name: 'Seven' }, claudeSessionId: 'cs-7', planMode: false });
  return { ...studio, bodies, emitted };
}

const messages = (r: ReturnType<typeof rig>) => r.store.getState().messages.map((m) => [m.role, m.message_type, m.content]);

describe('prompt dispatch', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('continue: the body, the local message and a card for the new run', async () => {
    const r = rig([() => ({ session_id: 'run-5', route: 'build' })]);
    expect(await sendMessage(r.core, 'add fog', { runMode: 'agent' })).toBe('dispatched');
    expect(r.bodies[0]).toMatchObject({ prompt: 'add fog', claude_session_id: 'cs-7', plan_first: false, run_mode: 'agent', stream: true, auto_rebuild: false });
    expect(messages(r)).toEqual([
      ['user', 'text', 'add fog'],
      ['assistant', 'generation', 'Applying changes...'],
    ]);
    expect(r.store.getState()).toMatchObject({ sessionId: 'run-5', isGenerating: true });
    r.stop();
  });

  it('a busy server is retried after 2 s and the prompt is sent once it answers', async () => {
    const busy = () => failure(503, { error: 'no healthy workers available' });
    const r = rig([busy, busy, () => ({ session_id: 'run-6' })]);
    const sent = sendMessage(r.core, 'add rain');
    await vi.advanceTimersByTimeAsync(2000 + 4000);
    expect(await sent).toBe('dispatched');
    expect(r.bodies).toHaveLength(3);
    expect(r.store.getState().sessionId).toBe('run-6');
    r.stop();
  });

  it('a refused image link gives a retryable message; the retry drops the image and the auto screenshot', async () => {
    const { retryWithoutRejectedImages } = await import('./dispatch');
    const r = rig([() => failure(400, { error: 'image_host_not_allowed', urls: ['https://img.example/cat.png'] }), () => ({ session_id: 'run-7' })]);
    await sendMessage(r.core, 'use this', { styleReferenceUrls: ['https://img.example/cat.png'] });
    const refusal = r.store.getState().messages.at(-1)!;
    expect(refusal.content).toBe("This image can't be used: cat.png. Attach the image file instead of a link.");
    expect(refusal.metadata?.rejected_images).toEqual({ urls: ['https://img.example/cat.png'], retryable: true });
    await retryWithoutRejectedImages(r.core);
    expect(r.bodies[1]).toMatchObject({ prompt: 'use this', style_reference_urls: [] });
    expect(r.store.getState().messages.find((m) => m.metadata?.rejected_images)?.metadata?.rejected_images).toMatchObject({ retryable: false });
    r.stop();
  });

  it('a prompt-bar send refused by the server goes back to the prompt bar with the send wording', async () => {
    const r = rig([() => failure(409, { error: 'conflict' })]);
    expect(await sendMessage(r.core, 'again', { source: 'chat-input' })).toBe('failed');
    expect(r.store.getState().messages.at(-1)?.content).toBe('Still finishing the last run. Try again in a moment.');
    expect(r.emitted).toEqual([['korvel:restore-prompt', { gameId: 7, text: 'again', referenceGames: [] }]]);
    expect(r.store.getState().isGenerating).toBe(false);
    r.stop();
  });

  it('a 409 to a prompt the studio wrote while the game is processing changes nothing more', async () => {
    const r = rig([() => failure(409, { error: 'conflict' })], { id: 7, status: 'processing' });
    await sendMessage(r.core, 'I just reverted', { source: 'revert-rebuild' });
    await vi.advanceTimersByTimeAsync(0);
    expect(messages(r)).toEqual([['user', 'text', 'I just reverted']]);
    expect(r.emitted).toEqual([]);
    r.stop();
  });

  it('an auto prompt answered by the guide shows the answer and leaves no run', async () => {
    const r = rig([() => ({ route: 'guide', answer: 'Use the jump key.', guide_model: 'g1' })]);
    await sendMessage(r.core, 'how do I jump?', { runMode: 'auto' });
    expect(messages(r).at(-1)).toEqual(['assistant', 'text', 'Use the jump key.']);
    expect(r.store.getState()).toMatchObject({ isGenerating: false, isRouting: false });
    r.stop();
  });

  it('a continue that times out settles after 30 s when no run appears', async () => {
    const r = rig([() => new AxiosError('timeout', 'ECONNABORTED')]);
    await sendMessage(r.core, 'slow');
    expect(r.store.getState().isGenerating).toBe(true);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(r.store.getState().isGenerating).toBe(false);
    expect(messages(r).at(-1)?.[2]).toBe("That message didn't reach the builder — please check your connection and try sending it again.");
    r.stop();
  });
});

describe('a message posted straight to the running agent', () => {
  it.each([
    ['taken as a steer', () => ({ route: 'steer', steer: { steer_id: 's1' } }), 'steered', 0],
    ['answered by the guide', () => ({ route: 'guide' }), 'steered', 0],
    ['started as a run of its own', () => ({ session_id: 'run-9', route: 'build' }), 'dispatched', 0],
    ['refused by a run that takes no more messages', () => failure(409, { code: 'generation_in_progress' }), 'kept', 0],
    ['held by the safety check', () => failure(400, { error: 'prompt_blocked', message: 'Not that' }), 'blocked', 1],
    ['lost to a server failure', () => failure(500, {}), 'failed', 0],
  ])('%s', async (_, answer, result, blockedEvents) => {
    const r = rig([answer]);
    expect(await steerDirect(r.core, '  jump higher ', { runMode: 'agent', styleReferenceUrls: ['https://cdn.example/a.png'] })).toBe(result);
    expect(r.bodies[0]).toMatchObject({ prompt: 'jump higher', steer: true, style_reference_urls: ['https://cdn.example/a.png'], claude_session_id: 'cs-7' });
    expect(r.emitted.filter(([name]) => name === 'korvel:prompt-blocked')).toHaveLength(blockedEvents);
    // Nothing is queued or written into the conversation: the chat column keeps the text.
    expect(r.store.getState().messages).toEqual([]);
    expect(r.store.getState().steeringNotes).toEqual([]);
    r.stop();
  });
});
