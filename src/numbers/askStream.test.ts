import { createAskSplitter, readAskStream, type AskEvent } from './askStream';

const STREAM = [
  ': hello',
  '',
  'event: delta',
  'data: {"text":"Players é 🎮"}',
  '',
  'event: chart',
  'data: {"kind":"bar",',
  'data: "title":"Days","points":[]}',
  '',
  'event: done',
  'data: {}',
  '',
  'data: {"text":"unnamed"}',
  '',
  'event: delta',
  'data: not json',
  '',
  'event: message',
  'data: {"message":{"content":"Done.","answer_id":7}}',
].join('\r\n');

const EXPECTED: AskEvent[] = [
  { type: 'delta', text: 'Players é 🎮' },
  { type: 'chart', chart: { kind: 'bar', title: 'Days', points: [] } },
  { type: 'message', message: { content: 'Done.', answer_id: 7 } },
];

function bodyOf(bytes: Uint8Array, cuts: number[]): ReadableStream<Uint8Array> {
  const edges = [0, ...cuts.filter((c) => c > 0 && c < bytes.length).sort((a, b) => a - b), bytes.length];
  return new ReadableStream({
    start(controller) {
      for (let i = 0; i < edges.length - 1; i++) controller.enqueue(bytes.slice(edges[i], edges[i + 1]));
      controller.close();
    },
  });
}

async function read(bytes: Uint8Array, cuts: number[]): Promise<AskEvent[]> {
  const out: AskEvent[] = [];
  await readAskStream(bodyOf(bytes, cuts), (e) => out.push(e));
  return out;
}

describe('the Ask stream', () => {
  const bytes = new TextEncoder().encode(STREAM);
  const crlf = STREAM.indexOf('\r\n');
  const accent = new TextEncoder().encode(STREAM.slice(0, STREAM.indexOf('é'))).length;
  const emoji = new TextEncoder().encode(STREAM.slice(0, STREAM.indexOf('🎮'))).length;

  it.each([
    ['one chunk', []],
    ['inside the first CRLF', [crlf + 1]],
    ['inside a two-byte character', [accent + 1]],
    ['inside a four-byte character at each byte', [emoji + 1, emoji + 2, emoji + 3]],
    ['every byte apart', Array.from({ length: bytes.length }, (_, i) => i)],
    ['every 7 bytes', Array.from({ length: bytes.length }, (_, i) => i * 7)],
  ])('gives the same events cut %s', async (_name, cuts) => {
    expect(await read(bytes, cuts)).toEqual(EXPECTED);
  });

  it('keeps the last event of a stream without its final blank line, and with one', async () => {
    const enc = new TextEncoder();
    expect(await read(enc.encode('event: delta\ndata: {"text":"a"}'), [])).toEqual([{ type: 'delta', text: 'a' }]);
    expect(await read(enc.encode('event: delta\ndata: {"text":"a"}\r\n\r\n'), [])).toEqual([{ type: 'delta', text: 'a' }]);
  });

  it.each([
    [
      'an error with its fields',
      'event: error\ndata: {"error":"busy","message":"Slow down","ref":"r1"}\n\n',
      [{ type: 'error', error: 'busy', message: 'Slow down', ref: 'r1' }],
    ],
    ['an error without a code', 'event: error\ndata: {}\n\n', [{ type: 'error', error: 'error', message: '', ref: null }]],
    ['a lone CR ends lines too', 'event: delta\rdata: {"text":"b"}\r\r', [{ type: 'delta', text: 'b' }]],
    ['unknown events are ignored', 'event: ping\ndata: {}\n\n', []],
    ['a message without its object is ignored', 'event: message\ndata: {"message":"x"}\n\n', []],
  ])('reads %s', (_name, text, expected) => {
    const s = createAskSplitter();
    expect([...s.feed(text), ...s.finish()]).toEqual(expected);
  });
});
