// Server-sent event frames read from a streamed answer. Frames end at a blank line;
// "event:" names a frame, "data:" lines are joined with line feeds and parsed as JSON.
// What is left when the body ends is read as a last frame.

export interface StreamEvent {
  event: string;
  data: Record<string, unknown>;
}

/** Parses one frame; null for comments-only frames, unnamed frames, `done` and bad JSON. */
export function parseFrame(frame: string): StreamEvent | null {
  let event = '';
  const data: string[] = [];
  for (const line of frame.split(/\r?\n/)) {
    if (line.startsWith(':')) continue;
    if (line.startsWith('event:')) event = line.slice(6).trim();
    else if (line.startsWith('data:')) data.push(line.slice(5).replace(/^ +/, ''));
  }
  if (!event || event === 'done') return null;
  if (data.length === 0) return { event, data: {} };
  try {
    const parsed: unknown = JSON.parse(data.join('\n'));
    return { event, data: parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {} };
  } catch {
    return null;
  }
}

/** Splits a growing text into whole frames; feed() gives the frames completed so far. */
export function createFrameSplitter() {
  let buffer = '';
  return {
    feed(text: string): StreamEvent[] {
      buffer = (buffer + text).replace(/\r\n/g, '\n');
      const out: StreamEvent[] = [];
      let end = buffer.indexOf('\n\n');
      while (end >= 0) {
        const event = parseFrame(buffer.slice(0, end));
        if (event) out.push(event);
        buffer = buffer.slice(end + 2);
        end = buffer.indexOf('\n\n');
      }
      return out;
    },
    finish(): StreamEvent[] {
      const rest = buffer.trim();
      buffer = '';
      const event = rest ? parseFrame(rest) : null;
      return event ? [event] : [];
    },
  };
}

/** Reads a response body as events, in order, calling `onEvent` for each. */
export async function readEventStream(body: ReadableStream<Uint8Array>, onEvent: (e: StreamEvent) => void): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  const splitter = createFrameSplitter();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    for (const e of splitter.feed(decoder.decode(value, { stream: true }))) onEvent(e);
  }
  for (const e of splitter.feed(decoder.decode())) onEvent(e);
  for (const e of splitter.finish()) onEvent(e);
}
