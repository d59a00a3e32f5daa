import { describe, expect, test } from 'vitest';
import type { ChatMessage } from '../../../studio/agent/types';
import { transcriptRows } from './FirstRunTranscript';

const m = (id: number, message_type: string, role: 'user' | 'assistant' = 'assistant'): ChatMessage => ({ id, role, content: `m${id}`, timestamp: '', message_type });

describe('the first build transcript', () => {
  test.each([
    ['empty', [], []],
    ['only the newest progress card stays, in its place', [m(1, 'text', 'user'), m(2, 'generation'), m(3, 'question'), m(4, 'generation'), m(5, 'summary')], [1, 3, 4, 5]],
    ['a single card stays', [m(1, 'text', 'user'), m(2, 'generation')], [1, 2]],
    ['no card: everything stays', [m(1, 'text', 'user'), m(2, 'question')], [1, 2]],
  ])('%s', (_name, messages, ids) => expect(transcriptRows(messages).map((x) => x.id)).toEqual(ids));
});
