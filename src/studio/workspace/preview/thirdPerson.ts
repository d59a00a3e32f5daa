// The pure parts of the third-person viewer: which clip is idle or walk, where held keys
// move the character, and how it turns toward its movement.
export const IDLE_NAMES = ['idle', 'Idle', 'idle_loop'];
export const WALK_NAMES = ['walk', 'Walk', 'walk_loop', 'run', 'Run', 'run_loop'];
export const SPEED = 3.5;

/** The index of the first clip named like one of `wanted` (case ignored), or -1. */
export function pickClip(names: readonly string[], wanted: readonly string[]): number {
  for (const want of wanted) {
    const at = names.findIndex((n) => n.toLowerCase() === want.toLowerCase());
    if (at >= 0) return at;
  }
  return -1;
}

const KEY_DIRECTIONS: Record<string, [number, number]> = {
  KeyW: [0, -1],
  ArrowUp: [0, -1],
  KeyS: [0, 1],
  ArrowDown: [0, 1],
  KeyA: [-1, 0],
  ArrowLeft: [-1, 0],
  KeyD: [1, 0],
  ArrowRight: [1, 0],
};

export const isMoveKey = (code: string) => code in KEY_DIRECTIONS;

/** The unit direction on the ground (x, z) of the held keys, turned by the camera's yaw. */
export function moveDirection(held: ReadonlySet<string>, cameraYaw: number): [number, number] | null {
  let x = 0;
  let z = 0;
  for (const code of held) {
    const d = KEY_DIRECTIONS[code];
    if (d) {
      x += d[0];
      z += d[1];
    }
  }
  const length = Math.hypot(x, z);
  if (length === 0) return null;
  x /= length;
  z /= length;
  const cos = Math.cos(cameraYaw);
  const sin = Math.sin(cameraYaw);
  return [x * cos + z * sin, -x * sin + z * cos];
}

/** One frame of turning toward `target` by the shortest way. */
export function turnToward(current: number, target: number, dtSeconds: number): number {
  let delta = (target - current) % (2 * Math.PI);
  if (delta > Math.PI) delta -= 2 * Math.PI;
  if (delta < -Math.PI) delta += 2 * Math.PI;
  return current + delta * Math.min(1, 8 * dtSeconds);
}
