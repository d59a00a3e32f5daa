import { AxiosError, AxiosHeaders } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../lib/api/client';
import type { StudioPorts } from './context';
import { approvePlan, sendMessage } from './dispatch';
import { steerDirect } from './steer';
import { testStudioPorts } from './testPorts';
import { createStudioCore } from './studioCore';

const failure = (status: number, data: unknown) =>
  new AxiosError('failed', 'ERR_BAD_RESPONSE', undefined, undefined, {
    status,
    data,
    statusText: '',
    headers: new AxiosHeaders(),
    config: { headers: new AxiosHeaders() },
  });

function rig(
  answers: ((body: Record<string, unknown>) => unknown)[],
  game: Record<string, unknown> = { id: 7, status: 'ready' },
  extra: Partial<StudioPorts> = {},
) {
  const bodies: Record<string, unknown>[] = [];
  const paths: string[] = [];
  const emitted: [string, Record<string, unknown>][] = [];
  const navigated: string[] = [];
  const toasts: string[] = [];
  const api = {
    get: vi.fn(async () => game),
    post: vi.fn(async (path: string, body: Record<string, unknown>) => {
      paths.push(path);
      bodies.push(body);
      const next = answers.shift();
      const result = next ? next(body) : {};
      if (result instanceof Error) throw result;
      return result;
    }),
  } as unknown as ApiClient;
  const { ports, session } = testStudioPorts(api, {
    navigate: (path) => void navigated.push(path),
    toast: (_kind, text) => void toasts.push(text),
    emit: (n, d) => void emitted.push([n, d]),
    ...extra,
  });
  const studio = createStudioCore(ports, 7, { isPlayHostOrigin: () => false, development: false });
  studio.store.setState({ game: { id: 7, name: 'Seven' }, claudeSessionId: 'cs-7', planMode: false });
  return { ...studio, bodies, paths, emitted, navigated, toasts, session };
}

const messages = (r: ReturnType<typeof rig>) => r.store.getState().messages.map((m) => [m.role, m.message_type, m.content]);

describe('prompt dispatch', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('continue: the body, the local message and a card for the new run', async () => {
    const r = rig([() => ({ session_id: 'run-5', route: 'build' })]);
    expect(await sendMessage(r.core, 'add fog', { runMode: 'agent' })).toBe('dispatched');
    expect(r.bodies[0]).toMatchObject({
      prompt: 'add fog',
      claude_session_id: 'cs-7',
      plan_first: false,
      run_mode: 'agent',
      stream: true,
      auto_rebuild: false,
    });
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
    const r = rig([
      () => failure(400, { error: 'image_host_not_allowed', urls: ['https://img.example/cat.png'] }),
      () => ({ session_id: 'run-7' }),
    ]);
    await sendMessage(r.core, 'use this', { styleReferenceUrls: ['https://img.example/cat.png'] });
    const refusal = r.store.getState().messages.at(-1)!;
    expect(refusal.content).toBe("This image can't be used: cat.png. Attach the image file instead of a link.");
    expect(refusal.metadata?.rejected_images).toEqual({ urls: ['https://img.example/cat.png'], retryable: true });
    await retryWithoutRejectedImages(r.core);
    expect(r.bodies[1]).toMatchObject({ prompt: 'use this', style_reference_urls: [] });
    expect(r.store.getState().messages.find((m) => m.metadata?.rejected_images)?.metadata?.rejected_images).toMatchObject({
      retryable: false,
    });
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
    expect(await steerDirect(r.core, '  jump higher ', { runMode: 'agent', styleReferenceUrls: ['https://cdn.example/a.png'] })).toBe(
      result,
    );
    expect(r.bodies[0]).toMatchObject({
      prompt: 'jump higher',
      steer: true,
      style_reference_urls: ['https://cdn.example/a.png'],
      claude_session_id: 'cs-7',
    });
    expect(r.emitted.filter(([name]) => name === 'korvel:prompt-blocked')).toHaveLength(blockedEvents);
    // Nothing is queued or written into the conversation: the chat column keeps the text.
    expect(r.store.getState().messages).toEqual([]);
    expect(r.store.getState().steeringNotes).toEqual([]);
    r.stop();
  });
});

describe('what a continue carries', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const SHOT = 'data:image/jpeg;base64,AAAA';
  const playing = (r: ReturnType<typeof rig>) => r.store.setState({ build: { ...r.store.getState().build, playable: true } });

  it.each([
    { name: 'a playable preview attaches its picture', playable: true, capture: SHOT, want: [SHOT] },
    { name: 'no picture while nothing playable is shown', playable: false, capture: SHOT, want: [] },
    { name: 'a capture that is not an image attaches nothing', playable: true, capture: 'data:text/html,<b>', want: [] },
    { name: 'a failed capture attaches nothing', playable: true, capture: new Error('tainted'), want: [] },
    {
      name: 'an attached screenshot is kept as it is',
      playable: true,
      capture: SHOT,
      given: ['https://cdn.example/s.png'],
      want: ['https://cdn.example/s.png'],
    },
    { name: 'a retry that must not capture does not', playable: true, capture: SHOT, noAuto: true, want: [] },
  ])('$name', async ({ playable, capture, given, noAuto, want }) => {
    const captureScreenshot = vi.fn(async () => {
      if (capture instanceof Error) throw capture;
      return capture;
    });
    const r = rig([() => ({ session_id: 'run-s' })], undefined, { captureScreenshot });
    if (playable) playing(r);
    await sendMessage(r.core, 'fix the door', { screenshotUrls: given, __noAutoScreenshot: noAuto });
    expect(r.bodies[0].screenshot_urls).toEqual(want);
    r.stop();
  });

  it('the body names every field and no source; a fresh game insight is sent once', async () => {
    const r = rig([() => ({ session_id: 'a' }), () => ({ session_id: 'b' })]);
    r.session.set('korvel_pending_insight:7', JSON.stringify({ id: 'ins-3', at: Date.now() - 60_000 }));
    await sendMessage(r.core, 'one', { runMode: 'agent', tier: 'balanced', referenceGameIds: [4], consoleLogs: 'log' });
    expect(Object.keys(r.bodies[0]).sort()).toEqual([
      'asset_ids',
      'auto_rebuild',
      'claude_session_id',
      'console_logs',
      'insight_id',
      'omni_reference_url',
      'plan_first',
      'prompt',
      'qa_level',
      'reference_game_ids',
      'run_mode',
      'screenshot_urls',
      'stream',
      'style_reference_urls',
      'tier',
    ]);
    expect(r.bodies[0]).toMatchObject({ insight_id: 'ins-3', tier: 'balanced', reference_game_ids: [4], console_logs: 'log' });
    r.store.setState({ isGenerating: false });
    await sendMessage(r.core, 'two');
    expect(r.bodies[1]).not.toHaveProperty('insight_id');
    r.stop();
  });

  it('images the server left out are announced and dropped from the dispatch record', async () => {
    const r = rig([() => ({ session_id: 'a', ignored_image_urls: ['https://img.example/b.png'] })]);
    await sendMessage(r.core, 'two refs', { styleReferenceUrls: ['https://img.example/a.png', 'https://img.example/b.png'] });
    expect(r.toasts).toEqual(["We left out an image that can't be used: b.png. Attach the image file instead of a link."]);
    expect(r.core.book.lastContinue?.options.styleReferenceUrls).toEqual(['https://img.example/a.png']);
    r.stop();
  });

  it.each([
    { name: 'older than two hours', age: 2 * 3600_000 + 1 },
    { name: 'more than a minute ahead', age: -61_000 },
  ])('a game insight $name is not sent', async ({ age }) => {
    const r = rig([() => ({ session_id: 'a' })]);
    r.session.set('korvel_pending_insight:7', JSON.stringify({ id: 'ins-3', at: Date.now() - age }));
    await sendMessage(r.core, 'one');
    expect(r.bodies[0]).not.toHaveProperty('insight_id');
    r.stop();
  });
});

describe('approving the plan', () => {
  const plan = (id: number, plan_status?: string) => ({
    id,
    role: 'assistant' as const,
    content: `plan ${id}`,
    timestamp: '',
    message_type: 'plan',
    metadata: plan_status ? { plan_status } : {},
  });

  it.each([
    { name: 'as it stands', mods: undefined, shown: 'Build the plan.', engine: 'The user has approved the plan. Start building.' },
    {
      name: 'with changes',
      mods: ' add a boss ',
      shown: 'Build the plan with changes: add a boss',
      engine: 'The user has approved the plan with the following modifications: add a boss. Start building.',
    },
  ])('$name: every plan approved, the build sent, the approval recorded', async ({ mods, shown, engine }) => {
    const tracked: [string, Record<string, unknown>][] = [];
    const r = rig([() => ({ session_id: 'run-9', route: 'build' })], undefined, { track: (n, p) => void tracked.push([n, p]) });
    r.store.setState({ messages: [plan(1, 'superseded'), plan(2)], planMode: true });
    expect(await approvePlan(r.core, mods)).toBe('dispatched');
    expect(
      r.store
        .getState()
        .messages.filter((m) => m.message_type === 'plan')
        .map((m) => m.metadata?.plan_status),
    ).toEqual(['approved', 'approved']);
    expect(r.store.getState().messages.find((m) => m.role === 'user')?.content).toBe(shown);
    expect(r.bodies[0]).toMatchObject({ prompt: engine, plan_first: false, run_mode: 'agent' });
    expect(r.store.getState().planMode).toBe(false);
    expect(tracked).toContainEqual(['Plan Approved', { game_id: 7, has_modifications: mods !== undefined }]);
    r.stop();
  });

  it('refused without an agent session: nothing changes, nothing is sent or recorded', () => {
    const tracked: string[] = [];
    const r = rig([], undefined, { track: (n) => void tracked.push(n) });
    r.store.setState({ messages: [plan(2)], claudeSessionId: null });
    expect(approvePlan(r.core)).toBeNull();
    expect(r.store.getState().messages[0].metadata).toEqual({});
    expect([r.bodies, tracked]).toEqual([[], []]);
    r.stop();
  });
});

describe('an auto prompt the router hands to planning', () => {
  it('makes a plan of the kept prompt and opens it', async () => {
    const r = rig([() => ({ route: 'plan_chat' }), () => ({ id: 42 })], undefined, { language: () => 'ja' });
    await sendMessage(r.core, 'a big idea', { runMode: 'auto', styleReferenceUrls: ['https://img.example/a.png'] });
    await vi.waitFor(() => expect(r.navigated).toEqual(['/plan/42']));
    expect(r.paths[1]).toBe('/plans/');
    expect(r.bodies[1]).toEqual({
      source: 'dashboard',
      prompt: 'a big idea',
      style_reference_urls: ['https://img.example/a.png'],
      omni_reference_url: null,
      asset_ids: [],
      language: 'ja',
    });
    expect(r.store.getState()).toMatchObject({ isGenerating: false, isRouting: false });
    r.stop();
  });

  it.each([
    { name: 'a refusal with words shows them', answer: () => failure(400, { detail: 'Plans are full.' }), want: 'Plans are full.' },
    { name: 'an answer without an id shows the plan fallback', answer: () => ({}), want: "We couldn't start your plan. Please try again." },
  ])('$name', async ({ answer, want }) => {
    const r = rig([() => ({ route: 'plan_chat' }), answer]);
    await sendMessage(r.core, 'a big idea', { runMode: 'auto' });
    await vi.waitFor(() => expect(r.toasts).toEqual([want]));
    expect(r.navigated).toEqual([]);
    r.stop();
  });
});

describe('a new game', () => {
  it('starts a funnel, sends its id and the touch mark, and records the post and its failure', async () => {
    const steps: [string, unknown][] = [];
    let id: string | null = null;
    const funnel = { start: () => (id = 'fnl-1'), step: (name: string, extra?: unknown) => void steps.push([name, extra]), id: () => id };
    const r = rig([() => failure(502, { error: 'bad_gateway' })], undefined, { funnel, touchDevice: () => true });
    r.store.setState({ game: null });
    await sendMessage(r.core, 'a moon game', { source: 'initial-prompt' });
    expect(r.paths[0]).toBe('/games/generate/');
    expect(r.bodies[0]).toMatchObject({
      prompt: 'a moon game',
      funnel_id: 'fnl-1',
      touch_device: true,
      platform_tier: 'web',
      source: 'initial-prompt',
      stream: true,
    });
    expect(steps).toEqual([
      ['generate_post_start', undefined],
      ['generate_post_error', { code: 'ERR_BAD_RESPONSE', httpStatus: 502 }],
    ]);
    r.stop();
  });
});
