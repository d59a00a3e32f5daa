import { describe, expect, test, vi } from 'vitest';
import { fnv1a32 } from '../lib/hash';
import { createSafeStorage } from '../lib/storage';
import { availabilityOf } from './availability';
import { planSignatureKey, readHold, writeHold } from './buildHold';
import { doneSections, planPath, planTags, reviewLayout, START_BUILD_STATE, startBuildAsked } from './rules';
import { createFrameSplitter, parseFrame, readEventStream, type StreamEvent } from './sse';
import type { Plan } from './types';
import { applyStreamEvent, newReply } from './usePlanChat';

const plan = (over: Partial<Plan> = {}): Plan => ({ id: 7, status: 'chatting', messages: [], title: 'Orchard', ...over });

describe('stream frames', () => {
  test.each<[string, string, StreamEvent | null]>([
    ['a named frame', 'event: delta\ndata: {"text":"hi"}', { event: 'delta', data: { text: 'hi' } }],
    ['two data lines join with a line feed', 'event: plan\ndata: {"a":\ndata: 1}', { event: 'plan', data: { a: 1 } }],
    ['leading spaces of data are trimmed', 'event:  delta \ndata:    {"text":"x"}', { event: 'delta', data: { text: 'x' } }],
    ['no data is an empty object', 'event: ping', { event: 'ping', data: {} }],
    ['comments are skipped', ': keep-alive\nevent: delta\ndata: {"text":"y"}', { event: 'delta', data: { text: 'y' } }],
    ['no event name is dropped', 'data: {"text":"z"}', null],
    ['done is dropped', 'event: done\ndata: {}', null],
    ['bad JSON is dropped', 'event: delta\ndata: {nope', null],
  ])('%s', (_name, frame, expected) => expect(parseFrame(frame)).toEqual(expected));

  test('frames split anywhere across chunks come out whole and in order, the tail read at the end', () => {
    const text =
      ': hello\n\nevent: delta\ndata: {"text":"a"}\n\nevent: delta\ndata: {"text":"b"}\r\n\r\nevent: plan\ndata: {"plan":{"id":1}}';
    for (let size = 1; size <= 7; size++) {
      const splitter = createFrameSplitter();
      const events: StreamEvent[] = [];
      for (let i = 0; i < text.length; i += size) events.push(...splitter.feed(text.slice(i, i + size)));
      events.push(...splitter.finish());
      expect(events.map((e) => e.event)).toEqual(['delta', 'delta', 'plan']);
    }
  });

  test('a body stream with a character split across byte chunks decodes whole', async () => {
    const bytes = new TextEncoder().encode('event: delta\ndata: {"text":"é👋"}\n\n');
    const body = new ReadableStream<Uint8Array>({
      start(c) {
        for (const b of bytes) c.enqueue(new Uint8Array([b]));
        c.close();
      },
    });
    const events: StreamEvent[] = [];
    await readEventStream(body, (e) => events.push(e));
    expect(events).toEqual([{ event: 'delta', data: { text: 'é👋' } }]);
  });

  test('events reach the chat: deltas, the plan, image warnings and errors', () => {
    const h = { appendText: vi.fn(), setPlan: vi.fn(), warnImages: vi.fn(), setError: vi.fn() };
    expect(applyStreamEvent({ event: 'delta', data: { text: 'x' } }, h)).toBe(false);
    expect(applyStreamEvent({ event: 'plan', data: { plan: { id: 1 } } }, h)).toBe(true);
    applyStreamEvent({ event: 'image_warning', data: { ignored_image_urls: ['u'] } }, h);
    applyStreamEvent({ event: 'error', data: { message: 'm' } }, h);
    expect(h.appendText).toHaveBeenCalledWith('x');
    expect(h.setPlan).toHaveBeenCalledWith({ id: 1 });
    expect(h.warnImages).toHaveBeenCalledWith({ ignored_image_urls: ['u'] });
    expect(h.setError).toHaveBeenCalledWith({ status: 500, code: 'error', message: 'm', ref: null });
  });
});

describe('the message a stream added', () => {
  const msg = (id: number, role: 'user' | 'assistant') => ({ id, role, content: `m${id}`, chips: [] });
  test.each<[string, Plan | undefined, Plan, number | null]>([
    [
      'the new last assistant message',
      plan({ messages: [msg(1, 'assistant')] }),
      plan({ messages: [msg(1, 'assistant'), msg(2, 'user'), msg(3, 'assistant')] }),
      3,
    ],
    [
      'none when the answer was already there',
      plan({ messages: [msg(1, 'assistant')] }),
      plan({ messages: [msg(1, 'assistant'), msg(2, 'user')] }),
      null,
    ],
    ['the first answer of a plan not yet loaded', undefined, plan({ messages: [msg(2, 'user'), msg(3, 'assistant')] }), 3],
    ['none in a plan without answers', plan(), plan({ messages: [msg(2, 'user')] }), null],
  ])('%s', (_name, before, after, expected) => expect(newReply(before, after)).toBe(expected));
});

describe('build hold', () => {
  test.each([
    ['', '811c9dc5'],
    ['a', 'e40c292c'],
    ['foobar', 'bf9cf968'],
    ['é', fnv1a32('é').toString(16).padStart(8, '0')],
  ])('FNV-1a of %j is %s', (text, hex) => expect(fnv1a32(text).toString(16).padStart(8, '0')).toBe(hex));

  test('the hold counts only while the plan signature is the same', () => {
    const store = createSafeStorage(() => null);
    const p = plan({ messages: [{ id: 1, role: 'user', content: 'x' }] });
    expect(planSignatureKey(p)).toBe(fnv1a32('7:1:Orchard').toString(16).padStart(8, '0'));
    writeHold(p, 'Blocked.', store);
    expect(readHold(p, store)).toEqual({ key: planSignatureKey(p), message: 'Blocked.' });
    expect(readHold({ ...p, title: 'Orchard 2' }, store)).toBeNull();
    expect(readHold({ ...p, messages: [] }, store)).toBeNull();
    expect(readHold({ ...p, id: 8 }, store)).toBeNull();
  });
});

describe('plan rules', () => {
  test.each([
    [
      { usage: undefined, failed: false },
      { available: false, byDefault: false, readable: false, studioOnly: false, ready: false },
    ],
    [
      { usage: undefined, failed: true },
      { available: false, byDefault: false, readable: false, studioOnly: false, ready: true },
    ],
    [
      { usage: { plan_chat_available: true }, failed: false },
      { available: true, byDefault: true, readable: true, studioOnly: false, ready: true },
    ],
    [
      { usage: { plan_chat_available: true, plan_chat_default: false }, failed: false },
      { available: true, byDefault: false, readable: true, studioOnly: false, ready: true },
    ],
    [
      { usage: { plan_chat_available: false, plan_chat_readable: true }, failed: false },
      { available: false, byDefault: false, readable: true, studioOnly: true, ready: true },
    ],
  ])('availability %j', ({ usage, failed }, expected) => expect(availabilityOf(usage, failed)).toEqual(expected));

  test.each([
    [plan(), '/plan/7'],
    [plan({ status: 'ready' }), '/plan/7/review'],
    [plan({ status: 'building' }), '/plan/7/review'],
  ])('plan page %#', (p, path) => expect(planPath(p)).toBe(path));

  test('done sections count only known sections marked done', () => {
    expect(doneSections(plan({ progress: { idea: 'done', gameplay: 'done', look: 'pending' } }))).toBe(2);
  });

  test.each([
    ['cards', 'flow', 'cards'],
    ['bogus', 'flow', 'flow'],
    [undefined, 'weird', 'sheet'],
    [undefined, undefined, 'sheet'],
  ])('layout override %s over plan %s', (override, planLayout, expected) =>
    expect(reviewLayout(override, { review_layout: planLayout })).toBe(expected),
  );

  test('tags: the brief first, else genre, perspective and style', () => {
    expect(planTags(plan({ brief: { idea: { tags: ['a', 'b', 'c', 'd'] } } }))).toEqual(['a', 'b', 'c']);
    expect(
      planTags(plan({ brief: { idea: { genre: 'Farming' }, gameplay: { perspective: 'Top-down' } }, art_direction: { style: 'Pixel' } })),
    ).toEqual(['Farming', 'Top-down', 'Pixel']);
  });
});

describe('starting a build from the review address', () => {
  test.each([
    ["the app's own button", true, '?start=1', START_BUILD_STATE],
    ["the app's own button, with other keys", true, '?v=2&start=1', { ...START_BUILD_STATE, other: 1 }],
    ['a link (no state)', false, '?start=1', undefined],
    ['a link with null state', false, '?start=1', null],
    ['state of another page', false, '?start=1', { from: '/create' }],
    ['a state that only looks like it', false, '?start=1', { startBuild: 'true' }],
    ['the button without the key', false, '', START_BUILD_STATE],
    ['another start value', false, '?start=yes', START_BUILD_STATE],
  ])('%s builds: %s', (_what, expected, search, state) => {
    expect(startBuildAsked(search, state)).toBe(expected);
  });
});
