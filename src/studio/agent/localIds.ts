// Ids for items that exist only here until the server confirms them. Two items made in
// the same millisecond still get different ids.
let last = 0;

function nextStamp(now: number): number {
  last = Math.max(now, last + 1);
  return last;
}

/** A negative queue item id: minus the creation time, bumped past the previous one. */
export function localQueueId(now: number = Date.now()): number {
  return -nextStamp(now);
}

/** A steering note id of the form "local-<stamp>". */
export function localSteerId(now: number = Date.now()): string {
  return `local-${nextStamp(now)}`;
}
