// A 50-row activity delta (half new, half revised) merged into 5,000 held rows, and 50
// new messages merged into 5,000 held ones. Anchor: <= 5 ms per merge.
import { bench, describe } from 'vitest';
import { mergeActivity } from './activity';
import { mergeServerMessages, toChatMessage } from './messages';
import type { ActivityEntry, ServerMessage } from './types';

const row = (i: number, rev = 0): ActivityEntry => ({
  seq: i + 1,
  op: i + 1,
  rev,
  entry_id: `e${i}`,
  agent_id: '',
  message: `step ${i}`,
  category: 'progress',
});
const held = Array.from({ length: 5000 }, (_, i) => row(i));
const delta = [...Array.from({ length: 25 }, (_, i) => row(4975 + i, 1)), ...Array.from({ length: 25 }, (_, i) => row(5000 + i))];
const message = (id: number): ServerMessage => ({
  id,
  role: 'assistant',
  content: `m${id}`,
  created_at: new Date(1_700_000_000_000 + id * 1000).toISOString(),
});
const heldMessages = Array.from({ length: 5000 }, (_, i) => toChatMessage(message(i)));
const newMessages = Array.from({ length: 50 }, (_, i) => message(5000 + i));

describe('merges into 5,000 held rows (anchor: <= 5 ms each)', () => {
  bench('activity: 50-row delta', () => {
    mergeActivity(held, delta);
  });
  bench('activity: unchanged 50-row delta', () => {
    mergeActivity(held, held.slice(-50));
  });
  bench('messages: 50 new server messages', () => {
    mergeServerMessages(heldMessages, newMessages);
  });
  // As the poll does it: each answer merges into the list the previous answer gave.
  bench("activity: two deltas in a row (the second into the first one's result)", () => {
    mergeActivity(mergeActivity(held, [row(6000)]), delta);
  });
  bench("messages: two answers in a row (the second into the first one's result)", () => {
    mergeServerMessages(mergeServerMessages(heldMessages, [message(6000)]), newMessages);
  });
});
