// The reply while it streams in, kept outside React state: deltas arrive far faster
// than frames, so they are gathered and published at most once per animation frame,
// and only the component that draws the reply re-renders, not the whole chat.
import { useSyncExternalStore } from 'react';

export interface FrameClock {
  request(cb: () => void): number;
  cancel(handle: number): void;
}

const animationFrames: FrameClock = {
  request: (cb) => requestAnimationFrame(cb),
  cancel: (handle) => cancelAnimationFrame(handle),
};

export class ReplyText {
  private text: string | null = null;
  private buffered = '';
  private frame = 0;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly clock: FrameClock = animationFrames) {}

  /** null while no reply is streaming; '' before its first words. */
  readonly get = (): string | null => this.text;

  /** Whether a reply is streaming; changes only at its start and end, not per frame. */
  readonly active = (): boolean => this.text !== null;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  start(): void {
    this.dropFrame();
    this.set('');
  }

  append(delta: string): void {
    if (this.text === null || !delta) return;
    this.buffered += delta;
    this.frame ||= this.clock.request(this.flush);
  }

  /** Ends the reply; words still waiting for a frame are dropped with it. */
  clear(): void {
    this.dropFrame();
    this.set(null);
  }

  private readonly flush = (): void => {
    this.frame = 0;
    const add = this.buffered;
    this.buffered = '';
    if (add && this.text !== null) this.set(this.text + add);
  };

  private dropFrame(): void {
    if (this.frame) this.clock.cancel(this.frame);
    this.frame = 0;
    this.buffered = '';
  }

  private set(next: string | null): void {
    if (next === this.text) return;
    this.text = next;
    for (const l of this.listeners) l();
  }
}

const still = () => () => {};
const none = () => null;

/** The streaming text of `reply`; null, and no subscription, without one. */
export function useReplyText(reply: ReplyText | null): string | null {
  return useSyncExternalStore(reply?.subscribe ?? still, reply?.get ?? none, reply?.get ?? none);
}

/** Re-renders its caller only when a reply starts or ends. */
export function useReplyActive(reply: ReplyText): boolean {
  return useSyncExternalStore(reply.subscribe, reply.active, reply.active);
}
