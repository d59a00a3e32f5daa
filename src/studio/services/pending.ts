// Services sent to the agent and not yet seen in the game: one list for the page,
// kept in session storage for an hour.
export interface PendingAddition {
  gameId: number;
  serviceId: string;
  sentAt: number;
}

export const PENDING_MAX_AGE_MS = 60 * 60 * 1000;

/** The stored list without malformed or expired entries. */
export function readPending(raw: unknown, now: number): PendingAddition[] {
  if (!Array.isArray(raw)) return [];
  return raw.filter(
    (e): e is PendingAddition =>
      typeof e === 'object' &&
      e !== null &&
      Number.isInteger(e.gameId) &&
      typeof e.serviceId === 'string' &&
      typeof e.sentAt === 'number' &&
      now - e.sentAt <= PENDING_MAX_AGE_MS,
  );
}

export function addPending(list: PendingAddition[], entry: PendingAddition): PendingAddition[] {
  return [...list.filter((e) => !(e.gameId === entry.gameId && e.serviceId === entry.serviceId)), entry];
}

/** Drops a game's entries sent at or before `upTo`. */
export function settlePending(list: PendingAddition[], gameId: number, upTo: number): PendingAddition[] {
  return list.filter((e) => e.gameId !== gameId || e.sentAt > upTo);
}
