// What the studio's plan view shows of the agent's plan: the plan message it reads, the
// build preview the server may attach (facts, hero asset, assets by type) and its state.
import type { ChatMessage } from '../agent/types';
import type { GalleryAsset } from '../assets/gallery';
import { previewKind } from '../workspace/preview/kinds';

/** The newest plan the agent wrote that a rewind has not taken back. */
export function latestPlan(messages: readonly ChatMessage[]): ChatMessage | null {
  for (let i = messages.length - 1; i >= 0; i--) {
    const m = messages[i];
    if (m.message_type === 'plan' && !m.reverted) return m;
  }
  return null;
}

export const planApproved = (plan: ChatMessage | null): boolean => plan?.metadata?.plan_status === 'approved';

export type FactKey = 'genre' | 'world_size' | 'estimated_build_time' | 'platform' | 'graphics' | 'version';
export const FACT_KEYS: readonly FactKey[] = ['genre', 'world_size', 'estimated_build_time', 'platform', 'graphics', 'version'];

export type PlanPreviewAsset = GalleryAsset;

export interface PlanPreview {
  facts: { key: FactKey; value: string }[];
  assets: PlanPreviewAsset[];
}

const text = (v: unknown): string | null => {
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  return typeof v === 'string' && v.trim() ? v.trim() : null;
};

function readAsset(raw: unknown, index: number): PlanPreviewAsset | null {
  if (!raw || typeof raw !== 'object') return null;
  const a = raw as Record<string, unknown>;
  const url = text(a.url);
  if (!url) return null;
  const name = text(a.name) ?? url.split(/[?#]/)[0].split('/').pop() ?? url;
  return {
    id: text(a.id) ?? text(a.path) ?? `${index}:${url}`,
    type: (text(a.type) ?? 'asset').toLowerCase(),
    name,
    url,
    thumbnail_url: text(a.thumbnail_url),
    has_animations: a.has_animations === true,
    animation_names: Array.isArray(a.animation_names) ? a.animation_names.filter((n): n is string => typeof n === 'string') : undefined,
    status: text(a.status) ?? undefined,
  };
}

/** The plan's build preview, or null when the server sent none (or nothing usable). */
export function readPlanPreview(plan: ChatMessage | null): PlanPreview | null {
  const raw = plan?.metadata?.plan_preview;
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const p = raw as Record<string, unknown>;
  const facts = FACT_KEYS.flatMap((key) => {
    const value = text(p[key]);
    return value ? [{ key, value }] : [];
  });
  const assets = (Array.isArray(p.assets) ? p.assets : []).flatMap((a, i) => readAsset(a, i) ?? []);
  return { facts, assets };
}

const fileOf = (a: PlanPreviewAsset) => (a.url.split(/[?#]/)[0].split('/').pop() ?? '').toLowerCase();
const stem = (a: PlanPreviewAsset) => fileOf(a).replace(/\.[^.]*$/, '');
/** Thumbnail-sized variants the engine writes beside the full picture (cover_sm, icon-thumb). */
const SMALL = /[_-](sm|small|thumb|thumbnail)$/;
const isSmall = (a: PlanPreviewAsset) => SMALL.test(stem(a)) || SMALL.test(a.name.toLowerCase().replace(/\.[^.]*$/, ''));
const isImage = (a: PlanPreviewAsset) =>
  a.type === 'image' || (a.type !== 'texture' && a.type !== 'audio' && previewKind(fileOf(a)) === 'image');
const isModel = (a: PlanPreviewAsset) => previewKind(fileOf(a)) === 'model';
const HERO_WORDS = /poster|title|cover|key[ _-]?art|splash|hero|banner|promo|cinematic/;
const named = (a: PlanPreviewAsset, pattern: RegExp) => pattern.test(a.name.toLowerCase()) || pattern.test(fileOf(a));

export type HeroKind = 'image' | 'character' | 'model';

/** The asset the preview leads with: the title poster, a key picture, any picture, a character, a model. */
export function heroAsset(assets: readonly PlanPreviewAsset[]): { asset: PlanPreviewAsset; kind: HeroKind } | null {
  const images = assets.filter(isImage);
  const large = images.filter((a) => !isSmall(a));
  const posters = images.filter((a) => named(a, /title_poster/) || /title_poster/i.test(a.url));
  const image = posters.find((a) => !isSmall(a)) ?? posters[0] ?? large.find((a) => named(a, HERO_WORDS)) ?? large[0];
  if (image) return { asset: image, kind: 'image' };
  const character = assets.find((a) => a.type === 'character');
  if (character) return { asset: character, kind: 'character' };
  const model = assets.find(isModel);
  return model ? { asset: model, kind: 'model' } : null;
}

export const ASSET_GROUPS = [
  ['character', '#66BB6A'],
  ['environment', '#42A5F5'],
  ['prop', '#AB47BC'],
  ['weapon', '#EF5350'],
  ['vehicle', '#FFB300'],
  ['texture', '#FF8C00'],
  ['image', '#26A69A'],
  ['audio', '#7E57C2'],
] as const;
export type AssetGroupKey = (typeof ASSET_GROUPS)[number][0] | 'other';
const OTHER_COLOUR = '#90A4AE';

export interface AssetGroup {
  key: AssetGroupKey;
  colour: string;
  assets: PlanPreviewAsset[];
}

/** The assets by type in the preview's order, the types it does not name last as one group; empty groups left out. */
export function assetGroups(assets: readonly PlanPreviewAsset[]): AssetGroup[] {
  const known = new Set<string>(ASSET_GROUPS.map(([key]) => key));
  const groups: AssetGroup[] = ASSET_GROUPS.map(([key, colour]) => ({ key, colour, assets: assets.filter((a) => a.type === key) }));
  groups.push({ key: 'other', colour: OTHER_COLOUR, assets: assets.filter((a) => !known.has(a.type)) });
  return groups.filter((g) => g.assets.length > 0);
}
