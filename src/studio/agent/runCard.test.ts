import { describe, expect, it } from 'vitest';
import { failureCode, failureText, imageItem, refusedImages, safetyRefusal, sendFailure } from './failures';
import { buildNoteOf, cardMetadata, contextUsageOf, upsertCard } from './runCard';
import { englishAgentT as t } from './texts';
import type { ChatMessage, GenerationStatus } from './types';

const now = () => '2026-05-01T10:00:00Z';
const fail = (status: number, data: unknown = {}) => ({
  message: 'x',
  response: { status, data },
  config: { method: 'post', url: '/games/1/continue/' },
});

describe('status to card', () => {
  it.each([
    ['complete', undefined, 'complete', 'Build completed.'],
    ['complete', 'trailer', 'complete', 'Media kit ready.'],
    ['complete', 'canvas', 'complete', 'New art ready for review.'],
    ['cancelled', undefined, 'cancelled', 'Generation cancelled.'],
    ['awaiting_input', undefined, 'awaiting_input', 'Waiting for your answer.'],
    ['awaiting_approval', 'plan', 'awaiting_approval', 'Plan ready for your review.'],
    ['running', undefined, 'in_progress', 'Preparing your build...'],
    ['failed', undefined, 'failed', "Something didn't work on our side. We're looking into it — your game is safe and nothing was lost."],
  ])('%s (%s) gives %s: %s', (status, run_mode, cardStatus, summary) => {
    const meta = cardMetadata({ session_id: 's', status, run_mode }, t, 'in_progress', now);
    expect(meta).toMatchObject({ status: cardStatus, summary, steps: [], session_id: 's' });
  });

  it('progress lines skip chat, thinking and repeats; the last is the summary', () => {
    const meta = cardMetadata(
      {
        session_id: 's',
        run_mode: 'plan',
        activity_delta: [
          { seq: 1, message: ' Reading files ' },
          { seq: 2, message: '💬 hello' },
          { seq: 3, message: 'hmm', category: 'Thinking' },
          { seq: 4, message: 'x', icon: '💬' },
          { seq: 5, message: 'Reading files' },
          { seq: 6, message: 'Writing code', category: 'internal' },
          { seq: 7, message: 'Drawing sprites' },
        ],
      },
      t,
    );
    expect(meta.steps).toEqual(['Reading files', 'Drawing sprites']);
    expect(meta.summary).toBe('Drawing sprites');
    expect(meta.talk).toBe(true);
  });

  const card = (meta: Record<string, unknown>): ChatMessage => ({
    role: 'assistant',
    content: 'c',
    timestamp: 't',
    message_type: 'generation',
    session_id: 's',
    metadata: meta,
  });

  it('appends a card when the session has none', () => {
    const out = upsertCard([], 's', { status: 'in_progress', steps: [] }, t, now);
    expect(out).toEqual([expect.objectContaining({ content: 'Working on your game...', session_id: 's', timestamp: now() })]);
  });

  it('an unchanged report keeps the list; an empty delta keeps earlier lines and log', () => {
    const first = upsertCard([], 's', cardMetadata({ session_id: 's', activity_delta: [{ entry_id: 'a', seq: 1, message: 'one' }] }, t), t);
    const again = upsertCard(
      first,
      's',
      cardMetadata({ session_id: 's', activity_delta: [{ entry_id: 'a', seq: 1, message: 'one' }] }, t),
      t,
    );
    expect(again).toBe(first);
    const done = upsertCard(first, 's', cardMetadata({ session_id: 's', status: 'complete', activity_delta: [] }, t), t);
    expect(done[0].metadata).toMatchObject({ status: 'complete', summary: 'Build completed.', steps: ['one'] });
    expect((done[0].metadata!.activity_log as unknown[]).length).toBe(1);
  });

  it('keeps talk, media flags, compact and stopped_unchanged from the old card', () => {
    const held = [
      card({
        status: 'in_progress',
        talk: true,
        action: 'compact',
        stopped_unchanged: true,
        context_usage: { window_tokens: 9, used_tokens: 1 },
      }),
    ];
    const out = upsertCard(held, 's', cardMetadata({ session_id: 's', status: 'complete', run_mode: 'canvas' }, t), t);
    expect(out[0].metadata).toMatchObject({
      talk: true,
      canvas: true,
      action: 'compact',
      stopped_unchanged: true,
      context_usage: { window_tokens: 9 },
    });
  });

  it('context usage reads new and older fields', () => {
    expect(contextUsageOf([card({ context_usage: { window_tokens: 100, used_tokens: 40, percent: 40 } })])).toEqual({
      window_tokens: 100,
      used_tokens: 40,
      percent: 40,
    });
    expect(contextUsageOf([card({ context_window_tokens: 100, context_used_tokens: 'x', context_percent: 5 })])).toEqual({
      window_tokens: 100,
      used_tokens: 0,
      percent: 5,
    });
    expect(contextUsageOf([card({ context_used_tokens: 5 })])).toBeNull();
  });

  it('build notes collapse the summary and round counts', () => {
    expect(buildNoteOf({ build_summary: '  Added   a boss.。', build_counts: { helpers_finished: 2.7, files_changed: -1 } })).toEqual({
      summary: 'Added a boss',
      counts: { helpers_finished: 2, files_changed: 0 },
    });
    expect(buildNoteOf({ build_counts: { helpers_finished: 1, files_changed: '3' } }).counts).toBeNull();
  });
});

describe('failure text', () => {
  it.each<[Partial<GenerationStatus>, string]>([
    [{ error_code: 'interrupted' }, 'interrupted'],
    [{ error_code: 'at_capacity' }, 'at_capacity'],
    [{ error_code: 'high_demand' }, 'high_demand'],
    [{ error_code: 'upstream_stall' }, 'upstream_stall'],
    [{ error_code: 'stalled' }, 'stalled'],
    [{ error_code: 'session_reset' }, 'session_reset'],
    [{ error_code: 'storage_unavailable' }, 'storage_unavailable'],
    [{ error_code: 'not_built' }, 'not_built'],
    [{ error_code: 'declined' }, 'declined'],
    [{ error_code: 'internal' }, 'internal'],
    [{ error_code: 'bogus', error_message: 'Worker RESTARTED' }, 'interrupted'],
    // Names on the object's prototype are not codes.
    [{ error_code: 'constructor' }, 'internal'],
    [{ error_code: 'toString', error_message: 'Hit the rate limit' }, 'at_capacity'],
    [{ error_message: 'the run stopped early' }, 'interrupted'],
    [{ error_message: 'Hit the rate limit' }, 'at_capacity'],
    [{ error_message: 'HTTP 429' }, 'at_capacity'],
    [{ error_message: 'we are unusually busy' }, 'high_demand'],
    [{ error_message: 'Connection timed out' }, 'upstream_stall'],
    [{ error_message: 'bad conversation history' }, 'session_reset'],
    [{ error_message: 'kaboom' }, 'internal'],
    [{}, 'internal'],
  ])('%j -> %s', (report, code) => {
    expect(failureCode(report)).toBe(code);
  });

  it('adds the reported note except for not_built and declined', () => {
    expect(failureText({ error_message: 'rate limit', self_reported: true }, t).text).toBe(
      "Our AI provider is busy right now. Please try again in a minute. I've reported this to the team.",
    );
    expect(failureText({ error_code: 'not_built', self_reported: true }, t).text).not.toMatch(/reported/);
  });

  it('declined carries the alternative, collapsed and cut', () => {
    expect(failureText({ error_code: 'declined', declined_alternative: ' Try   a puzzle. ' }, t).text).toBe(
      "This can't be made on Korvel. Try a puzzle.",
    );
    const long = failureText({ error_code: 'declined', declined_alternative: 'a'.repeat(301) }, t).text;
    expect(long.endsWith(`${'a'.repeat(299)}…`)).toBe(true);
    expect(failureText({ error_code: 'declined', declined_alternative: 'a'.repeat(300) }, t).text.endsWith('a'.repeat(300))).toBe(true);
  });
});

describe('request failures and refusals', () => {
  it.each([
    [{ message: 'Network Error', code: 'ERR_NETWORK' }, "We couldn't reach Korvel. Check your connection and try again."],
    [fail(401), 'You were signed out. Sign in again to pick up where you left off.'],
    [fail(409, { error: 'conflict' }), 'Still finishing the last run. Try again in a moment.'],
    [fail(503, { error: 'no healthy workers available' }), 'Still finishing the last run. Try again in a moment.'],
    [fail(400, { message: 'Prompt too long.' }), 'Prompt too long.'],
    [fail(400, { prompt: ['This field may not be blank.'] }), 'This field may not be blank.'],
    [
      fail(400, { detail: 'run_mode must be one of: agent, plan' }),
      'Media mode is not on this server yet. Nothing was built. Use a local API that has Media, or wait until it ships — do not use Build to ask for a media kit.',
    ],
    [
      fail(500, { error: 'server_error' }),
      "Something didn't work on our side. We're looking into it — your game is safe and nothing was lost.",
    ],
    [fail(502, '<html>'), "Couldn't send. Try again."],
  ])('send failure %#', (error, text) => {
    expect(sendFailure(error, t).text).toBe(text);
  });

  it('reads ref and code from the body', () => {
    expect(sendFailure(fail(400, { error: 'bad_tier', ref: 'R1', message: 'm' }), t)).toMatchObject({ code: 'bad_tier', ref: 'R1' });
  });

  it.each([
    [fail(400, { error: 'prompt_blocked', message: ' No. ' }), { message: 'No.' }],
    [fail(400, { detail: { error: 'prompt_blocked' } }), { message: '' }],
    [fail(403, { code: 'prompt_rejected', message: 'x' }), { message: 'x' }],
    [fail(400, { code: 'prompt_rejected' }), null],
  ])('safety refusal %#', (error, want) => {
    expect(safetyRefusal(error)).toEqual(want);
  });

  it('refused images by code in any case', () => {
    expect(refusedImages(fail(400, { error: 'IMAGE_HOST_NOT_ALLOWED', urls: ['https://x/a.png', 3] }))).toEqual(['https://x/a.png']);
    expect(refusedImages(fail(400, { code: 'disallowed_image_urls' }))).toEqual([]);
    expect(refusedImages(fail(409, { error: 'image_host_not_allowed' }))).toBeNull();
  });

  it.each([
    [[], 'an attached image'],
    [['https://cdn.example/art/Hero%20Ship.PNG?x=1'], 'Hero Ship.PNG'],
    [['https://cdn.example/art/page'], 'cdn.example'],
    [['data:image/png;base64,AAAA'], 'a game screenshot'],
    [['not a url ' + 'z'.repeat(60)], `not a url ${'z'.repeat(47)}…`],
    [['https://a.example/x.gif', 'https://b.example/y', 'https://c.example/z'], 'x.gif and 2 more'],
  ])('image item %#', (urls, text) => {
    expect(imageItem(urls, t)).toBe(text);
  });
});
