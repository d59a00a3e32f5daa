// Retries an operation while the server says it has no healthy workers: first after
// 2 s, doubling up to 15 s, within a 2-minute budget. Clock and sleep are injectable
// so the schedule can be checked without waiting.
import { isBusyError } from './errors';

export interface BusyRetryOptions {
  onGiveUp?: (error: unknown) => void;
  initialDelayMs?: number;
  maxDelayMs?: number;
  budgetMs?: number;
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
  /** Which failures are temporary; default: the "no healthy workers" 503. */
  isTemporary?: (error: unknown) => boolean;
}

const realSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export async function withBusyRetry<T>(operation: () => Promise<T>, options: BusyRetryOptions = {}): Promise<T> {
  const {
    onGiveUp,
    initialDelayMs = 2000,
    maxDelayMs = 15000,
    budgetMs = 120000,
    now = Date.now,
    sleep = realSleep,
    isTemporary = isBusyError,
  } = options;
  const start = now();
  let delay = initialDelayMs;
  for (;;) {
    try {
      return await operation();
    } catch (error) {
      if (!isTemporary(error)) throw error;
      if (now() - start + delay > budgetMs) {
        onGiveUp?.(error);
        throw error;
      }
      await sleep(delay);
      delay = Math.min(delay * 2, maxDelayMs);
    }
  }
}
