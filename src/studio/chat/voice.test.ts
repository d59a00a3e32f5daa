import { afterEach, describe, expect, it, vi } from 'vitest';
import { downsample, encodeWav, levelBars, recorderType, settleRecording, VoiceError, voiceFileName } from './voice';

describe('recording format', () => {
  it.each([
    [['audio/webm;codecs=opus', 'audio/mp4'], 'audio/webm;codecs=opus'],
    [['audio/mp4', 'audio/ogg;codecs=opus'], 'audio/mp4'],
    [['audio/ogg;codecs=opus'], 'audio/ogg;codecs=opus'],
    [[], ''],
  ])('supported %j: records as %j', (supported, type) => expect(recorderType((t) => supported.includes(t))).toBe(type));

  it.each([
    ['audio/webm;codecs=opus', 'voice.webm'],
    ['audio/mp4', 'voice.mp4'],
    ['audio/mpeg', 'voice.mp3'],
    ['audio/ogg;codecs=opus', 'voice.ogg'],
    ['audio/wav', 'voice.wav'],
    ['', 'voice.webm'],
  ])('%j uploads as %s', (type, name) => expect(voiceFileName(type)).toBe(name));
});

describe('a stopped recording', () => {
  const wav = new Blob([new Uint8Array(44)], { type: 'audio/wav' });
  const data = new Blob([new Uint8Array(10)], { type: 'audio/webm;codecs=opus' });
  it.each([
    ["the recorder's data", data, 900, 'audio/webm;codecs=opus', 10],
    ['the samples when the recorder gave nothing', new Blob([]), 900, 'audio/wav', 44],
    ['refused under half a second', data, 499, 'too-short', 0],
    ['refused under half a second, even with samples', new Blob([]), 10, 'too-short', 0],
  ])('%s', (_, blob, ms, type, size) => {
    try {
      const r = settleRecording(blob, 'audio/webm', ms, () => wav);
      expect([r.type, r.blob.size, r.durationMs]).toEqual([type, size, ms]);
    } catch (e) {
      expect([e instanceof VoiceError && e.failure, type]).toEqual(['too-short', 'too-short']);
    }
  });
});

describe('the samples fallback', () => {
  it('writes a mono 16-bit WAV whose header matches its data, clipping out-of-range samples', async () => {
    const blob = encodeWav(new Float32Array([0, 1, -1, 2, -2]), 16_000);
    const view = new DataView(await blob.arrayBuffer());
    const text = (at: number) => String.fromCharCode(...new Uint8Array(view.buffer, at, 4));
    expect([blob.type, blob.size, text(0), text(8), text(36)]).toEqual(['audio/wav', 54, 'RIFF', 'WAVE', 'data']);
    expect([
      view.getUint32(4, true),
      view.getUint16(22, true),
      view.getUint32(24, true),
      view.getUint16(34, true),
      view.getUint32(40, true),
    ]).toEqual([46, 1, 16_000, 16, 10]);
    expect([0, 1, 2, 3, 4].map((i) => view.getInt16(44 + i * 2, true))).toEqual([0, 32767, -32767, 32767, -32767]);
  });

  it('averages 48 kHz down to 16 kHz and leaves slower input alone', () => {
    const input = new Float32Array([0.3, 0.3, 0.3, -0.6, 0, 0, 1]);
    expect([...downsample(input, 48_000, 16_000)].map((v) => +v.toFixed(3))).toEqual([0.3, -0.2]);
    expect(downsample(input, 8_000, 16_000)).toBe(input);
  });

  it('turns analyser bytes into sixteen bars of 0 to 1', () => {
    const bytes = new Uint8Array(32).map((_, i) => (i < 2 ? 255 : 0));
    const bars = levelBars(bytes);
    expect(bars).toHaveLength(16);
    expect(bars.slice(0, 2)).toEqual([1, 0]);
  });
});

describe('transcription answers', () => {
  const recording = { blob: new Blob([new Uint8Array(8)], { type: 'audio/webm' }), type: 'audio/webm', durationMs: 900 };
  const failing = (data: unknown) => Object.assign(new Error('Request failed'), { isAxiosError: true, response: { status: 400, data } });
  it.each([
    ['trimmed text', async () => ({ transcription: '  add a boss \n' }), 'add a boss'],
    ['an empty transcription', async () => ({ transcription: '   ' }), 'empty'],
    ['no transcription at all', async () => ({}), 'empty'],
    ["the server's error", async () => Promise.reject(failing({ error: 'Audio too long.' })), 'failed:Audio too long.'],
    ['a failure without text', async () => Promise.reject(failing('<html>')), 'failed:'],
  ])('%s', async (_, post, want) => {
    const { transcribe, VoiceError } = await import('./voice');
    const api = { post } as unknown as Parameters<typeof transcribe>[0];
    const got = await transcribe(api, recording, 'en').catch((e) =>
      e instanceof VoiceError ? `${e.failure}${e.failure === 'failed' ? `:${e.serverText ?? ''}` : ''}` : 'other',
    );
    expect(got).toBe(want);
  });
});

describe('a set-up that fails after the microphone is granted', () => {
  type Step = 'context' | 'source' | 'processor' | 'recorder' | 'start';
  function rig(failAt: Step) {
    const stopped: string[] = [];
    const closed: number[] = [];
    const boom = (step: Step) => {
      if (step === failAt) throw new Error(`${step} unavailable`);
    };
    const node = () => ({ connect() {}, disconnect() {} });
    class FakeContext {
      sampleRate = 48_000;
      destination = {};
      constructor() {
        boom('context');
      }
      resume = async () => {};
      close = async () => void closed.push(1);
      createMediaStreamSource = () => (boom('source'), node());
      createAnalyser = () => ({ ...node(), fftSize: 0, frequencyBinCount: 32 });
      createScriptProcessor = () => (boom('processor'), node());
    }
    class FakeRecorder {
      static isTypeSupported = () => true;
      state = 'inactive';
      constructor() {
        boom('recorder');
      }
      start = () => boom('start');
      stop() {}
    }
    const tracks = ['a', 'b'].map((id) => ({ stop: () => stopped.push(id) }));
    vi.stubGlobal('AudioContext', FakeContext);
    vi.stubGlobal('MediaRecorder', FakeRecorder);
    vi.stubGlobal('navigator', { mediaDevices: { getUserMedia: async () => ({ getTracks: () => tracks }) } });
    return { stopped, closed };
  }
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['the audio context', 'context', 0],
    ['the stream source', 'source', 1],
    ['the sample tap', 'processor', 1],
    ['the recorder', 'recorder', 1],
    ["the recorder's start", 'start', 1],
  ] as const)('failing at %s stops every track and closes what was opened', async (_, step, contexts) => {
    const { stopped, closed } = rig(step);
    const { startRecording } = await import('./voice');
    const error = await startRecording({ onLevels() {}, onLimit() {} }).catch((e) => e);
    expect([error instanceof VoiceError && error.failure, stopped, closed.length]).toEqual(['failed', ['a', 'b'], contexts]);
  });
});
