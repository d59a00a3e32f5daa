// Voice input: recording from the microphone and turning it into text on the server.
// Some engines (the desktop program's web view among them) offer no recorder or one
// that hands back nothing; the samples are then taken from the audio graph itself and
// sent as 16-bit WAV, so voice input works wherever the microphone does.
import type { ApiClient } from '../../lib/api/client';
import { bodyOf } from '../../lib/api/errors';

export const VOICE_TYPES = ['audio/webm;codecs=opus', 'audio/webm', 'audio/mp4', 'audio/mpeg', 'audio/ogg;codecs=opus'] as const;
export const MAX_RECORDING_MS = 5 * 60_000;
export const MIN_RECORDING_MS = 500;
export const LEVEL_BARS = 16;
const BITRATE = 64_000;
const FALLBACK_RATE = 16_000;
const TRANSCRIBE_LIMIT_MS = 60_000;

export type VoiceFailure = 'blocked' | 'too-short' | 'empty' | 'failed';

export class VoiceError extends Error {
  constructor(
    readonly failure: VoiceFailure,
    readonly serverText: string | null = null,
  ) {
    super(`voice input: ${failure}`);
    this.name = 'VoiceError';
  }
}

/** The first recording format the engine supports; "" lets the recorder choose. */
export function recorderType(supported: (type: string) => boolean): string {
  return VOICE_TYPES.find((type) => supported(type)) ?? '';
}

/** The uploaded file's name follows the recording's type. */
export function voiceFileName(type: string): string {
  const base = type.split(';')[0].trim().toLowerCase();
  if (base === 'audio/mp4') return 'voice.mp4';
  if (base === 'audio/mpeg') return 'voice.mp3';
  if (base === 'audio/ogg') return 'voice.ogg';
  if (base === 'audio/wav') return 'voice.wav';
  return 'voice.webm';
}

/** Mono samples in [-1, 1] as a 16-bit PCM WAV file. */
export function encodeWav(samples: Float32Array, rate: number): Blob {
  const out = new DataView(new ArrayBuffer(44 + samples.length * 2));
  const text = (at: number, s: string) => [...s].forEach((c, i) => out.setUint8(at + i, c.charCodeAt(0)));
  text(0, 'RIFF');
  out.setUint32(4, 36 + samples.length * 2, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  out.setUint32(16, 16, true);
  out.setUint16(20, 1, true); // PCM
  out.setUint16(22, 1, true); // mono
  out.setUint32(24, rate, true);
  out.setUint32(28, rate * 2, true);
  out.setUint16(32, 2, true);
  out.setUint16(34, 16, true);
  text(36, 'data');
  out.setUint32(40, samples.length * 2, true);
  samples.forEach((s, i) => out.setInt16(44 + i * 2, Math.max(-1, Math.min(1, s)) * 0x7fff, true));
  return new Blob([out.buffer], { type: 'audio/wav' });
}

/** Averages `input` (at `from` Hz) down to `to` Hz. */
export function downsample(input: Float32Array, from: number, to: number): Float32Array {
  if (from <= to) return input;
  const ratio = from / to;
  const out = new Float32Array(Math.floor(input.length / ratio));
  for (let i = 0; i < out.length; i++) {
    const start = Math.floor(i * ratio);
    const end = Math.min(input.length, Math.floor((i + 1) * ratio));
    let sum = 0;
    for (let j = start; j < end; j++) sum += input[j];
    out[i] = end > start ? sum / (end - start) : 0;
  }
  return out;
}

/** Sixteen bar heights in [0, 1] from an analyser's frequency bytes. */
export function levelBars(bytes: Uint8Array, bars = LEVEL_BARS): number[] {
  const width = Math.max(1, Math.floor(bytes.length / bars));
  return Array.from({ length: bars }, (_, b) => {
    let sum = 0;
    for (let i = b * width; i < (b + 1) * width && i < bytes.length; i++) sum += bytes[i];
    return sum / width / 255;
  });
}

export interface Recording {
  blob: Blob;
  type: string;
  durationMs: number;
}

/**
 * What a stopped recording yields: refused under the minimum length; the recorder's data,
 * or the samples as WAV when the recorder handed back nothing.
 */
export function settleRecording(blob: Blob, type: string, durationMs: number, samplesWav: () => Blob): Recording {
  if (durationMs < MIN_RECORDING_MS) throw new VoiceError('too-short');
  if (blob.size === 0) return { blob: samplesWav(), type: 'audio/wav', durationMs };
  return { blob, type: blob.type || type, durationMs };
}

export interface RecorderHandle {
  /** Ends the recording; the recording is refused when it is under the minimum. */
  stop(): Promise<Recording>;
  cancel(): void;
}

interface RecorderHooks {
  onLevels(levels: number[]): void;
  /** The time limit stopped the recording by itself. */
  onLimit(): void;
}

const blockedNames = new Set(['NotAllowedError', 'SecurityError', 'PermissionDeniedError']);

async function microphone(): Promise<MediaStream> {
  if (!navigator.mediaDevices?.getUserMedia) throw new VoiceError('blocked');
  try {
    return await navigator.mediaDevices.getUserMedia({ audio: true });
  } catch (error) {
    throw new VoiceError(blockedNames.has((error as { name?: string })?.name ?? '') ? 'blocked' : 'failed');
  }
}

/** Collects the raw samples beside the recorder, for when the recorder gives nothing. */
function sampleTap(ctx: AudioContext, source: MediaStreamAudioSourceNode) {
  const chunks: Float32Array[] = [];
  const node = ctx.createScriptProcessor(4096, 1, 1);
  node.onaudioprocess = (e) => chunks.push(new Float32Array(e.inputBuffer.getChannelData(0)));
  source.connect(node);
  node.connect(ctx.destination); // the node only runs while connected; its output is silence
  return {
    wav(): Blob {
      const all = new Float32Array(chunks.reduce((n, c) => n + c.length, 0));
      let at = 0;
      for (const c of chunks) (all.set(c, at), (at += c.length));
      return encodeWav(downsample(all, ctx.sampleRate, FALLBACK_RATE), Math.min(ctx.sampleRate, FALLBACK_RATE));
    },
    stop: () => node.disconnect(),
    /** The recorder delivers after all: the samples are never needed, so stop keeping them. */
    drop() {
      node.onaudioprocess = null;
      node.disconnect();
      chunks.length = 0;
    },
  };
}

interface AudioGraph {
  ctx: AudioContext;
  analyser: AnalyserNode;
  tap: ReturnType<typeof sampleTap>;
  recorder: MediaRecorder | null;
  type: string;
  parts: Blob[];
}

/** The analyser, the sample tap and the recorder on a granted stream, already recording. */
function buildGraph(stream: MediaStream, opened: (ctx: AudioContext) => void): AudioGraph {
  const ctx = new AudioContext();
  opened(ctx);
  void ctx.resume().catch(() => {});
  const source = ctx.createMediaStreamSource(stream);
  const analyser = ctx.createAnalyser();
  analyser.fftSize = 64;
  source.connect(analyser);
  const tap = sampleTap(ctx, source);
  const Recorder = typeof MediaRecorder === 'function' ? MediaRecorder : null;
  const type = Recorder ? recorderType((t) => Recorder.isTypeSupported(t)) : '';
  const recorder = Recorder ? new Recorder(stream, { ...(type ? { mimeType: type } : {}), audioBitsPerSecond: BITRATE }) : null;
  const parts: Blob[] = [];
  if (recorder) {
    recorder.ondataavailable = (e) => {
      if (!e.data.size) return;
      parts.push(e.data);
      tap.drop();
    };
    recorder.start(250);
  }
  return { ctx, analyser, tap, recorder, type, parts };
}

/** A set-up that fails once the microphone is granted must not leave it on. */
function graphOrRelease(stream: MediaStream): AudioGraph {
  const opened: { ctx?: AudioContext } = {};
  try {
    return buildGraph(stream, (ctx) => (opened.ctx = ctx));
  } catch {
    stream.getTracks().forEach((track) => track.stop());
    void opened.ctx?.close().catch(() => {});
    throw new VoiceError('failed');
  }
}

export async function startRecording(hooks: RecorderHooks): Promise<RecorderHandle> {
  const stream = await microphone();
  const { ctx, analyser, tap, recorder, type, parts } = graphOrRelease(stream);
  const started = performance.now();
  let frame = 0;
  const bytes = new Uint8Array(analyser.frequencyBinCount);
  const draw = () => {
    analyser.getByteFrequencyData(bytes);
    hooks.onLevels(levelBars(bytes));
    frame = requestAnimationFrame(draw);
  };
  frame = requestAnimationFrame(draw);
  const limit = setTimeout(hooks.onLimit, MAX_RECORDING_MS);

  const release = () => {
    cancelAnimationFrame(frame);
    clearTimeout(limit);
    tap.stop();
    stream.getTracks().forEach((track) => track.stop());
    void ctx.close().catch(() => {});
  };
  const recorded = () =>
    new Promise<Blob>((resolve) => {
      if (!recorder || recorder.state === 'inactive') return resolve(new Blob(parts, { type }));
      recorder.onstop = () => resolve(new Blob(parts, { type: recorder.mimeType || type }));
      recorder.stop();
    });

  return {
    async stop() {
      const durationMs = performance.now() - started;
      const blob = await recorded();
      try {
        return settleRecording(blob, type, durationMs, tap.wav);
      } finally {
        release();
      }
    },
    cancel() {
      if (recorder && recorder.state !== 'inactive') recorder.stop();
      release();
    },
  };
}

/** The recording's text, trimmed; an empty one is an error of its own. */
export async function transcribe(api: ApiClient, recording: Recording, language: string): Promise<string> {
  const form = new FormData();
  form.append('audio', recording.blob, voiceFileName(recording.type));
  form.append('language', language);
  let answer: { transcription?: unknown } | undefined;
  try {
    answer = await api.post<{ transcription?: unknown }>('/games/transcribe-voice/', form, { timeout: TRANSCRIBE_LIMIT_MS });
  } catch (error) {
    const text = bodyOf(error).error;
    throw new VoiceError('failed', typeof text === 'string' && text ? text : null);
  }
  const text = typeof answer?.transcription === 'string' ? answer.transcription.trim() : '';
  if (!text) throw new VoiceError('empty');
  return text;
}
