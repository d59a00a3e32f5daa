// Canvas: the game's live artwork as items, their art classes and groups, what may be
// edited, display titles, the related-art offer after an approval, and error wording.
import type { GalleryAsset } from '../assets/gallery';

export interface LiveFile {
  path: string;
  filename?: string;
  semantic_type?: string;
  url?: string;
  created_at?: string;
  size_bytes?: number;
  has_animations?: boolean;
  animation_names?: string[];
  thumbnail_url?: string | null;
  generation_prompt?: string | null;
}

export interface LiveArtwork {
  models?: LiveFile[];
  images?: LiveFile[];
  audio?: LiveFile[];
}

export type ArtType = 'character' | 'prop' | 'environment' | 'weapon' | 'texture' | 'image' | 'audio';

/** A live artwork file, shaped so that the gallery and the file previews take it as it is. */
export interface ArtItem extends GalleryAsset {
  path: string;
  type: ArtType;
  thumbnail_url: string | null;
  has_animations: boolean;
  animation_names: string[];
  generation_prompt: string | null;
  size_bytes?: number;
}

export type ArtClass = 'storefront' | 'audio' | 'texture' | 'background' | 'pixel_sprite' | 'sprite' | 'ui' | 'model' | 'other';
export type ArtGroup = 'sprites' | 'textures' | 'backgrounds' | 'interface' | 'models' | 'audio' | 'other';

export interface Proposal {
  path: string;
  url: string;
  source_url?: string | null;
  change?: string | null;
  mode?: string | null;
  cascade_of?: string | null;
  related?: string[] | null;
  cascade_change?: string | null;
  subject?: string | null;
  origin?: string | null;
}

export interface ApproveAnswer {
  version?: number | null;
  warnings?: unknown[] | null;
  related?: string[] | null;
  cascade_change?: string | null;
  change?: string | null;
  subject?: string | null;
}

export interface RelatedOffer {
  path: string;
  change: string;
  subject: string | null;
  related: string[];
  picked: string[];
}

export const MAX_PICKED = 8;
const ART_TYPES: readonly ArtType[] = ['character', 'prop', 'environment', 'weapon', 'texture', 'image', 'audio'];
const IMAGE_EXT = /\.(png|jpe?g|gif|webp|svg|avif|bmp)$/i;
const AUDIO_EXT = /\.(mp3|wav|ogg|m4a|flac)$/i;
const MODEL_EXT = /\.(glb|gltf|fbx|obj)$/i;
const STOREFRONT = new Set([
  'ui/cover.webp',
  'ui/cover_sm.webp',
  'ui/banner.webp',
  'ui/app_icon.webp',
  'ui/title_poster.webp',
  'ui/title_poster_sm.webp',
  'ui/title_poster_raw.png',
]);

const baseName = (path: string) => path.split('?')[0].split('/').pop() ?? '';
const stem = (name: string) => name.replace(/\.[^.]+$/, '');

/** Files Canvas never lists: generator intermediates, numbered animation frames and preview renders. */
export function droppedFile(name: string): boolean {
  const lower = name.toLowerCase();
  if (lower.includes('tripo')) return true;
  if (lower.includes('animated') && /[0-9]\.[^.]+$/.test(lower)) return true;
  const s = stem(lower);
  return IMAGE_EXT.test(lower) && (s.endsWith('_preview') || s.includes('_preview_'));
}

/** A relative address made absolute against the engine origin, with the cache-busting value "v". */
export function artUrl(url: string, engineOrigin: string, createdAt: string | undefined, size: number | undefined): string {
  let absolute: URL;
  try {
    absolute = new URL(url, `${engineOrigin.replace(/\/+$/, '')}/`);
  } catch {
    return url;
  }
  absolute.searchParams.set('v', `${createdAt ?? ''}:${size ?? 0}`);
  return absolute.toString();
}

export function artItems(live: LiveArtwork, engineOrigin: string): ArtItem[] {
  const files = [...(live.models ?? []), ...(live.images ?? []), ...(live.audio ?? [])];
  return files
    .filter((f) => typeof f.path === 'string' && f.path && !droppedFile(f.filename || baseName(f.path)))
    .map((f) => {
      const name = f.filename || baseName(f.path);
      const type = (ART_TYPES as readonly string[]).includes(f.semantic_type ?? '') ? (f.semantic_type as ArtType) : 'prop';
      return {
        id: f.path,
        path: f.path,
        type,
        name: stem(name).replace(/_/g, ' '),
        url: f.url ? artUrl(f.url, engineOrigin, f.created_at, f.size_bytes) : '',
        thumbnail_url: f.thumbnail_url ? artUrl(f.thumbnail_url, engineOrigin, f.created_at, f.size_bytes) : null,
        has_animations: f.has_animations === true,
        animation_names: Array.isArray(f.animation_names) ? f.animation_names : [],
        generation_prompt: f.generation_prompt ?? null,
        size_bytes: f.size_bytes,
      };
    });
}

/** The path compared by the class rules: no query, nothing up to a leading "assets/", lower case. */
export function classPath(path: string): string {
  const lower = path.split('?')[0].toLowerCase().replace(/^\/+/, '');
  const at = lower.indexOf('assets/');
  return at >= 0 && (at === 0 || lower[at - 1] === '/') ? lower.slice(at + 'assets/'.length) : lower;
}

export function artClass(item: Pick<ArtItem, 'path' | 'type'>): ArtClass {
  const p = classPath(item.path);
  const under = (dir: string) => p.startsWith(dir) || p.includes(`/${dir}`);
  if (STOREFRONT.has(p)) return 'storefront';
  if (item.type === 'audio' || AUDIO_EXT.test(p)) return 'audio';
  if (item.type === 'texture' && !under('backgrounds/')) return 'texture';
  if (under('backgrounds/')) return 'background';
  if (under('sprites/pixel/') || under('pixel/')) return 'pixel_sprite';
  if (under('sprites/')) return 'sprite';
  if (under('textures/')) return 'texture';
  if (under('ui/') || under('2d_vfx/')) return 'ui';
  if (MODEL_EXT.test(p) || ['characters/', 'props/', 'environment/', 'weapons/', 'vehicles/'].some(under)) return 'model';
  return 'other';
}

const GROUP_OF: Record<ArtClass, ArtGroup> = {
  sprite: 'sprites',
  pixel_sprite: 'sprites',
  texture: 'textures',
  background: 'backgrounds',
  ui: 'interface',
  storefront: 'interface',
  model: 'models',
  audio: 'audio',
  other: 'other',
};
export const GROUP_ORDER: readonly ArtGroup[] = ['sprites', 'textures', 'backgrounds', 'interface', 'models', 'audio', 'other'];
const EDITABLE = new Set<ArtClass>(['sprite', 'texture', 'background', 'ui']);

export const artGroup = (c: ArtClass): ArtGroup => GROUP_OF[c];
export const editable = (item: Pick<ArtItem, 'path' | 'type'>): boolean => EDITABLE.has(artClass(item));

/** The non-empty groups in order, each with its items. */
export function groupArt(items: ArtItem[]): { group: ArtGroup; items: ArtItem[] }[] {
  return GROUP_ORDER.map((group) => ({ group, items: items.filter((i) => artGroup(artClass(i)) === group) })).filter(
    (g) => g.items.length > 0,
  );
}

/** Why an item cannot be edited: a key of the studio texts, or null when it can. */
export function lockedReason(
  item: Pick<ArtItem, 'path' | 'type'>,
): 'model' | 'audio' | 'pixel' | 'storefront' | 'unsafe' | 'notImage' | null {
  const c = artClass(item);
  if (EDITABLE.has(c)) return null;
  if (c === 'model') return 'model';
  if (c === 'audio') return 'audio';
  if (c === 'pixel_sprite') return 'pixel';
  if (c === 'storefront') return 'storefront';
  return IMAGE_EXT.test(classPath(item.path)) ? 'unsafe' : 'notImage';
}

const pretty = (text: string) => text.replace(/[_-]+/g, ' ').replace(/\s+/g, ' ').trim();

export function displayTitle(path: string): string {
  const p = classPath(path);
  let s = stem(baseName(p));
  if (p.includes('sprites/characters/') && s.includes('_')) {
    const cut = s.indexOf('_');
    return `${pretty(s.slice(0, cut))} · ${pretty(s.slice(cut + 1))}`;
  }
  if (p.includes('audio/voice/')) s = s.replace(/^voice_/, '');
  return pretty(s);
}

/** Toggling a path: a path of another game starts a new selection. */
export function toggleSelection(sel: { gameId: number | null; paths: string[] }, gameId: number, path: string) {
  if (sel.gameId !== gameId) return { gameId, paths: [path] };
  return { gameId, paths: sel.paths.includes(path) ? sel.paths.filter((p) => p !== path) : [...sel.paths, path] };
}

/** The related-art offer after approving `proposal`, or null when there is nothing to offer. */
export function relatedOffer(proposal: Proposal, answer: ApproveAnswer, items: ArtItem[], waiting: Proposal[]): RelatedOffer | null {
  if (proposal.origin === 'cascade') return null;
  const byPath = new Map(items.map((i) => [i.path, i]));
  const pending = new Set(waiting.filter((p) => p.path !== proposal.path).map((p) => p.path));
  const named = answer.related ?? proposal.related ?? [];
  const related = [...new Set(named)].filter((p) => p !== proposal.path && byPath.has(p) && editable(byPath.get(p)!) && !pending.has(p));
  if (related.length === 0) return null;
  const change = answer.cascade_change || proposal.cascade_change || answer.change || proposal.change || '';
  return {
    path: proposal.path,
    change,
    subject: answer.subject || proposal.subject || null,
    related,
    picked: related.slice(0, MAX_PICKED),
  };
}

/** Picking in the offer: at most eight at a time; a ninth is ignored. */
export function togglePicked(offer: RelatedOffer, path: string): RelatedOffer {
  if (offer.picked.includes(path)) return { ...offer, picked: offer.picked.filter((p) => p !== path) };
  if (offer.picked.length >= MAX_PICKED) return offer;
  return { ...offer, picked: [...offer.picked, path] };
}

export type CanvasErrorKey = 'notEditable' | 'notFound' | 'invalid' | 'unreachable' | 'timeout' | 'tooSmall' | 'declined' | 'generic';

/** The wording of an error code; `answered` tells a server answer from no answer at all. */
export function canvasErrorKey(code: string | null | undefined, answered: boolean): CanvasErrorKey {
  switch (code) {
    case 'not_editable':
      return 'notEditable';
    case 'not_found':
    case 'nothing_staged':
      return 'notFound';
    case 'not_an_image':
    case 'invalid_path':
    case 'missing_change':
    case 'missing_fields':
    case 'invalid_request':
      return 'invalid';
    case 'fal_unconfigured':
    case 'engine_unreachable':
    case 'engine_error':
      return 'unreachable';
    case 'timeout':
      return 'timeout';
    case 'source_too_small':
      return 'tooSmall';
    case 'content_policy':
      return 'declined';
    default:
      return answered ? 'generic' : 'unreachable';
  }
}
