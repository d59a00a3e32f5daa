// How long each browser suite took last time (build/browser-suite-times.json), so the
// runner starts the longest first and the workers end close together.
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const WEB_TESTS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const TIMES = path.join(WEB_TESTS, '..', 'build', 'browser-suite-times.json');

function readTimes() {
  try {
    const parsed = JSON.parse(readFileSync(TIMES, 'utf8'));
    return parsed && typeof parsed === 'object' ? parsed : {};
  } catch {
    return {};
  }
}

/**
 * Suites with a known time, longest first, after the suites without one (new suites,
 * or a fresh checkout), which go largest file first.
 */
export function orderByPastTimes(files, times = readTimes(), sizeOf = fileSize) {
  const known = (f) => typeof times[f] === 'number';
  const unknown = files.filter((f) => !known(f)).sort((a, b) => sizeOf(b) - sizeOf(a) || a.localeCompare(b));
  const timed = files.filter(known).sort((a, b) => times[b] - times[a] || a.localeCompare(b));
  return [...unknown, ...timed];
}

/** Merges this run's times into the file; a run of a few suites keeps the others'. */
export function recordTimes(times) {
  try {
    mkdirSync(path.dirname(TIMES), { recursive: true });
    writeFileSync(TIMES, `${JSON.stringify({ ...readTimes(), ...times }, null, 1)}\n`);
  } catch {
    // Only an ordering hint: a read-only checkout runs in name order.
  }
}

function fileSize(file) {
  const full = path.join(WEB_TESTS, file);
  return existsSync(full) ? statSync(full).size : 0;
}
