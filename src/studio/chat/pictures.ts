// Pictures a run's activity carries (play-test screenshots, made images and 3D models):
// which addresses may be shown, their ids and titles, and the run-wide list the feed's
// one viewer browses.
import { ENGINE_ORIGIN, LOOPBACK_GAMES_ALLOWED, PLAY_CONTENT_DOMAIN } from '../../lib/config/buildSettings';
import type { ModelFront } from '../workspace/preview/modelScene';
import type { Attachment, FeedEntry } from './feed';

export type PictureKind = 'screenshot' | 'image' | 'model';

export interface Picture {
  id: string;
  kind: PictureKind;
  /** The still shown in thumbnails and the viewer; null draws the cube placeholder. */
  src: string | null;
  /** A model's file, when it has one. */
  modelUrl: string | null;
  modelBytes: number | null;
  /** The way a model faces; its 3D view mirrors the lights and camera for -z. */
  front: ModelFront;
  title: string;
  source: string;
  width: number | null;
  height: number | null;
}

/** Largest model file the viewer opens in 3D (25 MiB). */
export const MAX_MODEL_BYTES = 26_214_400;

export interface PictureHosts {
  /** Where a relative address of a picture is resolved (the game's engine play address). */
  base: string;
  /** Hosts of the maker's play and content servers, whose https previews are accepted. */
  previewHosts: readonly string[];
  /** Loopback http is accepted too (development and loopback builds). */
  loopback: boolean;
}

/** The hosts of this build: previews from the content domain and the engine servers. */
export function buildPictureHosts(playBase?: string | null): PictureHosts {
  return {
    base: playBase || `${ENGINE_ORIGIN}/`,
    previewHosts: [PLAY_CONTENT_DOMAIN, new URL(ENGINE_ORIGIN).hostname],
    loopback: LOOPBACK_GAMES_ALLOWED,
  };
}

interface RawPicture extends Attachment {
  width?: number;
  height?: number;
  model_bytes?: number;
  model_url?: string;
  front?: string;
}

const KINDS = new Set<string>(['screenshot', 'image', 'model']);
const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]']);

function shownAddress(raw: string | undefined, hosts: PictureHosts, previewOnly: boolean): string | null {
  if (!raw) return null;
  let u: URL;
  try {
    u = new URL(raw, hosts.base);
  } catch {
    return null;
  }
  if (u.protocol === 'http:' && hosts.loopback && LOOPBACK.has(u.hostname)) return u.href;
  if (u.protocol !== 'https:') return null;
  if (previewOnly && !hosts.previewHosts.some((h) => u.hostname === h || u.hostname.endsWith(`.${h}`))) return null;
  return u.href;
}

/** A screenshot label that says nothing (none, or a size such as "1280 720"). */
const blankLabel = (label: string | undefined) => !label?.trim() || /^\d+ \d+$/.test(label.trim());

/** The pictures of a run's entries in order, each id once; later duplicates may lend a source line. */
export function runPictures(entries: readonly FeedEntry[], hosts: PictureHosts, screenshotTitle: (n: number) => string): Picture[] {
  const out: Picture[] = [];
  const byId = new Map<string, Picture>();
  let shots = 0;
  for (const e of entries) {
    for (const a of (e.attachments ?? []) as RawPicture[]) {
      if (!a || !KINDS.has(a.kind ?? '') || !(a.url || a.preview_url)) continue;
      const kind = a.kind as PictureKind;
      const id = `${kind}:${a.path ?? a.url ?? a.preview_url}`;
      const source = String(e.message ?? '').trim();
      const seen = byId.get(id);
      if (seen) {
        if (source && source.toLowerCase().includes(seen.title.toLowerCase())) seen.source = source;
        continue;
      }
      if (kind === 'screenshot') shots++;
      const modelFile = kind === 'model' ? shownAddress(a.model_url ?? a.url, hosts, false) : null;
      const still =
        kind === 'model'
          ? shownAddress(a.preview_url, hosts, true)
          : (shownAddress(a.url, hosts, false) ?? shownAddress(a.preview_url, hosts, true));
      const picture: Picture = {
        id,
        kind,
        src: still,
        modelUrl: modelFile,
        modelBytes: typeof a.model_bytes === 'number' ? a.model_bytes : null,
        front: a.front === '-z' ? '-z' : '+z',
        title: kind === 'screenshot' && blankLabel(a.label) ? screenshotTitle(shots) : a.label?.trim() || '',
        source,
        width: a.width ?? null,
        height: a.height ?? null,
      };
      byId.set(id, picture);
      out.push(picture);
    }
  }
  return out;
}

/** The pictures of one block, picked from the run's list (so they share its objects). */
export function blockPictures(entries: readonly FeedEntry[], run: readonly Picture[]): Picture[] {
  const ids = new Set<string>();
  for (const e of entries)
    for (const a of e.attachments ?? []) if (a && KINDS.has(a.kind ?? '')) ids.add(`${a.kind}:${a.path ?? a.url ?? a.preview_url}`);
  return run.filter((p) => ids.has(p.id));
}

export type ModelView = { kind: 'none' } | { kind: 'too-big'; mib: number } | { kind: 'openable'; url: string; front: ModelFront };

/** Whether a model picture can be opened in 3D. */
export function modelView(p: Picture): ModelView {
  if (p.kind !== 'model' || !p.modelUrl || p.modelBytes === null) return { kind: 'none' };
  if (p.modelBytes > MAX_MODEL_BYTES) return { kind: 'too-big', mib: Math.round(p.modelBytes / 1_048_576) };
  return { kind: 'openable', url: p.modelUrl, front: p.front };
}

/** The next picture with wrap-around; a single picture stays. */
export const stepIndex = (index: number, delta: number, total: number) => (total <= 1 ? index : (index + delta + total) % total);
