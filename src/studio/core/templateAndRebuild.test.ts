import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../lib/api/client';
import type { GameRecord } from '../agent/types';
import { testStudioPorts } from './testPorts';
import { createStudioCore } from './studioCore';
import { playbackTimes } from './templatePlayback';

function rig(games: (GameRecord | Error)[], template?: unknown[]) {
  const posts: [string, Record<string, unknown>][] = [];
  let gets = 0;
  const api = {
    get: vi.fn(async (path: string) => {
      if (!path.endsWith('/games/7/')) return { queue: { items: [] } };
      const next = games[Math.min(gets++, games.length - 1)];
      if (next instanceof Error) throw next;
      return next;
    }),
    post: vi.fn(async (path: string, body: Record<string, unknown>) => void posts.push([path, body])),
  } as unknown as ApiClient;
  const { ports } = testStudioPorts(api, { random: () => 0.5 });
  const studio = createStudioCore(ports, 7, { templateActivityLog: template, isPlayHostOrigin: () => false, development: false });
  studio.start(() => null);
  return { ...studio, posts, gameFetches: () => gets };
}

const game = (extra: Partial<GameRecord> = {}): GameRecord =>
  ({ id: 7, name: 'Seven', status: 'ready', game_type: 'arcade', ...extra }) as GameRecord;
const card = (r: ReturnType<typeof rig>) => r.store.getState().messages.find((m) => m.message_type === 'generation')!;

describe('template playback', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('paces entries from 500 ms by their delay (2000 ms when absent) scaled by 0.7–1.3', () => {
    const entries = [{ delay_ms: 1000 }, {}, { delay_ms: 100 }] as never[];
    expect(playbackTimes(entries, () => 0.5)).toEqual([1500, 3500, 3600]);
    expect(playbackTimes(entries, () => 0)).toEqual([1200, 2600, 2670]);
    expect(playbackTimes(entries, () => 0.9999999)).toEqual([1800, 4400, 4530]);
  });

  it('shows the prompt and a card, saves the finished record, replays each entry and ends ready with the build shown', async () => {
    const log = [
      { entry_id: 'a', message: 'Laying out the level', delay_ms: 1000 },
      { entry_id: 'b', message: 'Adding the hero', delay_ms: 1000 },
    ];
    const r = rig([game({ prompt: 'a cave game', download_url: 'https://play.korvel.example/g/7/v3/index.html' })], log);
    await vi.advanceTimersByTimeAsync(0);
    expect(r.store.getState().messages.map((m) => [m.role, m.content])).toEqual([
      ['user', 'a cave game'],
      ['assistant', 'Starting your build...'],
    ]);
    expect(r.store.getState()).toMatchObject({ isGenerating: true, suppressChatEmptyState: true, sessionId: 'template-7' });
    expect(r.store.getState().build.playable).toBe(false);
    expect(r.posts.map(([p, b]) => [p, b.role, b.message_type])).toEqual([
      ['/games/7/save-message/', 'user', 'text'],
      ['/games/7/save-message/', 'assistant', 'generation'],
    ]);
    expect(r.posts[1][1].metadata).toEqual({
      status: 'complete',
      summary: 'Adding the hero',
      steps: ['Laying out the level', 'Adding the hero'],
      activity_log: [
        { entry_id: 'a', message: 'Laying out the level', status: 'complete' },
        { entry_id: 'b', message: 'Adding the hero', status: 'complete' },
      ],
      session_id: 'template-7',
    });

    await vi.advanceTimersByTimeAsync(1500);
    expect(card(r).metadata).toMatchObject({ status: 'in_progress', summary: 'Laying out the level', steps: ['Laying out the level'] });
    expect((card(r).metadata!.activity_log as { status: string }[]).map((e) => e.status)).toEqual(['in_progress']);
    await vi.advanceTimersByTimeAsync(1000);
    expect((card(r).metadata!.activity_log as { status: string }[]).map((e) => e.status)).toEqual(['complete', 'complete']);
    expect(r.store.getState().isGenerating).toBe(true);
    await vi.advanceTimersByTimeAsync(2000);
    expect(r.store.getState().isGenerating).toBe(false);
    expect(card(r).metadata).toMatchObject({ status: 'complete', summary: 'Build completed.' });
    expect(r.store.getState().messages.at(-1)?.content).toBe('Your game is ready! Open the preview to play.');
    expect(r.store.getState().build).toMatchObject({ playable: true, gameUrl: 'https://play.korvel.example/g/7/v3/index.html' });
    r.stop();
  });

  it('without a prompt the template prompt is shown; leaving the page stops the replay', async () => {
    const r = rig([game({ template_prompt: 'from the template' })], [{ message: 'one' }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(r.store.getState().messages[0].content).toBe('from the template');
    r.stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(card(r).metadata).toMatchObject({ status: 'in_progress', steps: [] });
  });
});

describe('appearance rebuild', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const v3 = 'https://play.korvel.example/g/7/v3/index.html';
  const v4 = 'https://play.korvel.example/g/7/v4/index.html';

  it.each([
    { name: 'a new build is offered when the rebuild ends', done: v4, offered: v4 },
    { name: 'the same build is put on offer so the preview reloads it', done: `${v3}?t=2`, offered: `${v3}?t=2` },
  ])('$name', async ({ done, offered }) => {
    const r = rig([
      game({ download_url: v3, appearance_rebuild_pending: true }),
      game({ download_url: v3, appearance_rebuild_pending: true }),
      new Error('offline'),
      game({ download_url: done, appearance_rebuild_pending: false }),
    ]);
    await vi.advanceTimersByTimeAsync(0);
    expect(r.gameFetches()).toBe(2); // the load, then at once
    expect(r.store.getState().build.pendingGameUrl).toBeNull();
    await vi.advanceTimersByTimeAsync(8000);
    expect(r.gameFetches()).toBe(3); // a failed fetch changes nothing
    await vi.advanceTimersByTimeAsync(8000);
    expect(r.gameFetches()).toBe(4);
    expect(r.store.getState().game?.appearance_rebuild_pending).toBe(false);
    expect(r.store.getState().build).toMatchObject({ loadedUrl: v3, pendingGameUrl: offered });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(r.gameFetches()).toBe(4);
    r.stop();
  });

  it('leaving the page ends the rounds', async () => {
    const r = rig([game({ appearance_rebuild_pending: true })]);
    await vi.advanceTimersByTimeAsync(0);
    r.stop();
    const before = r.gameFetches();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(r.gameFetches()).toBe(before);
  });
});
