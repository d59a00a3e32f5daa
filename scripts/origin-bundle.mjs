#!/usr/bin/env node
// The app built once with stand-in origins (build/web-any-origin), and copies of it with
// real origins written in. The loopback program's bundle and every browser-test worker's
// bundle differ only in their origins, so one Vite build serves them all.
//
//   node scripts/origin-bundle.mjs OUT_DIR '{"api": ..., "site": ..., "cdn": ..., "play": ..., "errorDsn": ...}'
//
// Each stand-in is a whole origin on a reserved .invalid host, so replacing it as text
// also mends every address the minifier folded it into; a copy that still holds one
// fails loudly instead of sending a page to a host that cannot exist.
import { spawnSync } from 'node:child_process';
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  renameSync,
  rmSync,
  statSync,
  utimesSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const STAND_IN_HOST = 'origin-stand-in.invalid';

/** The build settings each stand-in takes the place of. */
export const STAND_INS = {
  errorDsn: `http://0123456789abcdef0123456789abcdef@ingest.${STAND_IN_HOST}/7`,
  api: `http://api.${STAND_IN_HOST}`,
  site: `http://site.${STAND_IN_HOST}`,
  cdn: `http://cdn.${STAND_IN_HOST}`,
  play: `http://play.${STAND_IN_HOST}`,
};

const BUILD_ENV = {
  VITE_KORVEL_API_ORIGIN: STAND_INS.api,
  VITE_KORVEL_DISCORD_API_ORIGIN: STAND_INS.api,
  VITE_KORVEL_SITE_ORIGIN: STAND_INS.site,
  VITE_KORVEL_CDN_ORIGIN: STAND_INS.cdn,
  VITE_KORVEL_PLAY_ORIGIN: STAND_INS.play,
  VITE_KORVEL_ERROR_DSN: STAND_INS.errorDsn,
  // The development pages (component gallery, sync harness) the test rigs drive.
  VITE_KORVEL_KIT_PAGE: '1',
};

// What the bundle is made of: a change to any of them rebuilds it.
const INPUTS = [
  'src',
  'public',
  'index.html',
  'auth-bridge.html',
  'vite.config.ts',
  'tailwind.config.js',
  'postcss.config.js',
  'tsconfig.json',
  'package.json',
  'package-lock.json',
  '.env',
  '.env.local',
];
const TEXT_FILES = /\.(html|js|mjs|css|json|txt|svg|webmanifest)$/;

export const sharedBundleDir = (root = ROOT) => path.join(root, 'build', 'web-any-origin');
const stampOf = (dir) => `${dir}.json`;

/** Builds the stand-in bundle unless it is newer than every input; gives its folder. */
export function ensureSharedBundle(root = ROOT, { logLevel = 'warn' } = {}) {
  const dir = sharedBundleDir(root);
  const stamp = stampOf(dir);
  const wanted = JSON.stringify(BUILD_ENV);
  if (existsSync(path.join(dir, 'index.html')) && existsSync(stamp) && readFileSync(stamp, 'utf8') === wanted) {
    const since = statSync(stamp).mtimeMs;
    if (!INPUTS.some((input) => newerThan(path.join(root, input), since))) return dir;
  }
  // Built aside and moved in whole, so a reader never sees half a bundle.
  const building = `${dir}.building-${process.pid}`;
  rmSync(stamp, { force: true });
  const vite = path.join(root, 'node_modules', 'vite', 'bin', 'vite.js');
  // The stamp carries the time the build began: a file saved during the build is newer and rebuilds next time.
  const began = new Date();
  const built = spawnSync(process.execPath, [vite, 'build', '--outDir', building, '--emptyOutDir', '--logLevel', logLevel], {
    cwd: root,
    env: { ...process.env, ...BUILD_ENV },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  if (built.status !== 0) {
    rmSync(building, { recursive: true, force: true });
    throw new Error(`building the web bundle failed (${built.error?.message ?? `exit ${built.status}`})`);
  }
  moveInto(building, dir);
  writeFileSync(stamp, wanted);
  utimesSync(stamp, began, began);
  return dir;
}

function newerThan(file, since) {
  let info;
  try {
    info = statSync(file);
  } catch {
    return false;
  }
  if (info.mtimeMs > since) return true;
  if (!info.isDirectory()) return false;
  return readdirSync(file).some((name) => newerThan(path.join(file, name), since));
}

/**
 * Copies the bundle in `from` to `to` with each stand-in replaced by its value in
 * `values` (keys of STAND_INS; every one is required). Throws when a stand-in is left.
 */
export function placeOrigins(from, to, values) {
  const pairs = Object.entries(STAND_INS).map(([key, standIn]) => {
    if (typeof values[key] !== 'string') throw new Error(`placeOrigins: no value for ${key}`);
    return [standIn, values[key]];
  });
  const building = `${to}.placing-${process.pid}`;
  rmSync(building, { recursive: true, force: true });
  copyTree(from, building, pairs);
  moveInto(building, to);
  return to;
}

/** Replaces `to` by the folder `from`; if another process moved its own in meanwhile, keeps that one. */
function moveInto(from, to) {
  rmSync(to, { recursive: true, force: true });
  try {
    renameSync(from, to);
  } catch (error) {
    if (!['ENOTEMPTY', 'EEXIST'].includes(error.code) || !existsSync(path.join(to, 'index.html'))) throw error;
    rmSync(from, { recursive: true, force: true });
  }
}

function copyTree(from, to, pairs) {
  mkdirSync(to, { recursive: true });
  for (const entry of readdirSync(from, { withFileTypes: true })) {
    const source = path.join(from, entry.name);
    const target = path.join(to, entry.name);
    if (entry.isDirectory()) {
      copyTree(source, target, pairs);
    } else if (TEXT_FILES.test(entry.name)) {
      const text = replaceAll(readFileSync(source, 'utf8'), pairs);
      if (text.includes(STAND_IN_HOST)) throw new Error(`an origin stand-in is left in ${target}`);
      writeFileSync(target, text);
    } else {
      const bytes = readFileSync(source);
      if (bytes.includes(STAND_IN_HOST)) throw new Error(`an origin stand-in is left in ${target}`);
      copyFileSync(source, target);
    }
  }
}

/** Replaces every occurrence of each pair's first text by its second, in order. */
export function replaceAll(text, pairs) {
  return pairs.reduce((out, [from, value]) => out.split(from).join(value), text);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [out, json] = process.argv.slice(2);
  if (!out || !json) {
    console.error('usage: origin-bundle.mjs OUT_DIR VALUES_JSON');
    process.exit(2);
  }
  placeOrigins(ensureSharedBundle(ROOT, { logLevel: 'error' }), path.resolve(out), JSON.parse(json));
}
