import { describe, expect, it } from 'vitest';
import { ReplyText, type FrameClock } from './replyText';

function manualClock() {
  const frames = new Map<number, () => void>();
  let next = 1;
  const clock: FrameClock = {
    request: (cb) => {
      frames.set(next, cb);
      return next++;
    },
    cancel: (h) => frames.delete(h),
  };
  const tick = () => {
    const due = [...frames.values()];
    frames.clear();
    due.forEach((cb) => cb());
  };
  return { clock, tick, pending: () => frames.size };
}

describe('ReplyText', () => {
  it('publishes the deltas of a frame once, in order', () => {
    const { clock, tick, pending } = manualClock();
    const reply = new ReplyText(clock);
    const seen: (string | null)[] = [];
    reply.subscribe(() => seen.push(reply.get()));
    reply.start();
    for (const word of ['A ', 'moonlit ', 'orchard']) reply.append(word);
    expect(pending()).toBe(1);
    expect(reply.get()).toBe('');
    tick();
    reply.append('.');
    tick();
    expect(seen).toEqual(['', 'A moonlit orchard', 'A moonlit orchard.']);
  });

  it('is active from start to clear, through the empty text before the first words', () => {
    const { clock, tick } = manualClock();
    const reply = new ReplyText(clock);
    const active: boolean[] = [];
    reply.subscribe(() => active.push(reply.active()));
    expect(reply.active()).toBe(false);
    reply.start();
    reply.append('words');
    tick();
    reply.clear();
    expect(active).toEqual([true, true, false]);
  });

  it.each([
    ['clear drops words still waiting for a frame', (r: ReplyText) => r.clear(), null],
    ["start of a new reply drops the old one's waiting words", (r: ReplyText) => r.start(), ''],
  ])('%s', (_name, end, expected) => {
    const { clock, tick, pending } = manualClock();
    const reply = new ReplyText(clock);
    reply.start();
    reply.append('late');
    end(reply);
    expect(pending()).toBe(0);
    tick();
    expect(reply.get()).toBe(expected);
  });

  it('ignores deltas when no reply is streaming and tells nobody of an unchanged text', () => {
    const { clock, tick } = manualClock();
    const reply = new ReplyText(clock);
    let calls = 0;
    reply.subscribe(() => calls++);
    reply.append('stray');
    tick();
    reply.clear();
    expect(reply.get()).toBeNull();
    expect(calls).toBe(0);
  });
});
