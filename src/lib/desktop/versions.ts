// Ordering version texts: "v" (optional), three numbers and an optional pre-release.
const VERSION = /^v?(\d+)\.(\d+)\.(\d+)(?:-([0-9A-Za-z.-]+))?/;

interface Parsed {
  numbers: [number, number, number];
  pre: string[] | null;
}

function parse(text: string): Parsed | null {
  const m = VERSION.exec(text);
  if (!m) return null;
  return { numbers: [Number(m[1]), Number(m[2]), Number(m[3])], pre: m[4] ? m[4].split('.') : null };
}

const DIGITS = /^\d+$/;

function comparePre(a: string[], b: string[]): number {
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = a[i];
    const y = b[i];
    if (x === undefined) return -1;
    if (y === undefined) return 1;
    if (x === y) continue;
    const dx = DIGITS.test(x);
    const dy = DIGITS.test(y);
    if (dx && dy) return Number(x) < Number(y) ? -1 : 1;
    if (dx !== dy) return dx ? -1 : 1;
    return x < y ? -1 : 1;
  }
  return 0;
}

/** Negative, zero or positive as `a` is older, the same or newer than `b`. */
export function compareVersions(a: string, b: string): number {
  const x = parse(a);
  const y = parse(b);
  if (!x || !y) return x ? 1 : y ? -1 : 0;
  for (let i = 0; i < 3; i++) if (x.numbers[i] !== y.numbers[i]) return x.numbers[i] < y.numbers[i] ? -1 : 1;
  if (!x.pre || !y.pre) return !x.pre && !y.pre ? 0 : x.pre ? -1 : 1;
  return comparePre(x.pre, y.pre);
}
