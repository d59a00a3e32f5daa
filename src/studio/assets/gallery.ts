// The asset gallery's rules: groups, audio subtypes, card looks, the file tree, the
// agent prompts of regenerate and delete, and the media kit's kinds and sections.
import { extensionWord, previewKind, type PreviewAsset } from '../workspace/preview/kinds';

/** An asset as the gallery and the file previews show it; without a status it is ready. */
export interface GalleryAsset extends PreviewAsset {
  thumbnail_url?: string | null;
  generation_prompt?: string | null;
}

export const assetReady = (a: GalleryAsset): boolean => (a.status ?? 'ready') === 'ready';

export interface TreeNode {
  name: string;
  type: 'directory' | 'file';
  path: string;
  url?: string;
  size_bytes?: number;
  children?: TreeNode[];
}

export type GalleryGroup = '3d_models' | 'textures' | 'images' | 'ui' | 'audio';
export const GALLERY_ORDER: readonly GalleryGroup[] = ['3d_models', 'textures', 'images', 'ui', 'audio'];
export type AudioSubtype = 'voice' | 'music' | 'ui' | 'ambient' | 'sfx';

const withoutQuery = (url: string) => url.split(/[?#]/)[0];
const isUiImage = (a: GalleryAsset) => a.type === 'image' && /\/(assets\/)?ui\//i.test(a.url);

export function galleryGroup(asset: GalleryAsset): GalleryGroup {
  if (asset.type === 'audio') return 'audio';
  if (asset.type === 'texture') return 'textures';
  if (asset.type === 'image') return isUiImage(asset) ? 'ui' : 'images';
  const path = withoutQuery(asset.url);
  return previewKind(path) === 'image' || extensionWord(path) === 'avif' ? 'images' : '3d_models';
}

export function audioSubtype(path: string): AudioSubtype | null {
  const p = path.toLowerCase();
  const byPath: [string, AudioSubtype][] = [
    ['/audio/voice/', 'voice'],
    ['/audio/music/', 'music'],
    ['/audio/sfx/ui/', 'ui'],
    ['/audio/ambient/', 'ambient'],
    ['/audio/sfx/', 'sfx'],
  ];
  for (const [part, kind] of byPath) if (p.includes(part)) return kind;
  const file = p.split(/[?#]/)[0].split('/').pop() ?? '';
  if (file.startsWith('music_') || file.startsWith('jingle_')) return 'music';
  if (file.startsWith('voice_')) return 'voice';
  if (file.startsWith('ui_')) return 'ui';
  if (file.startsWith('ambient_')) return 'ambient';
  return null;
}

const LOOKS: Record<string, [string, string]> = {
  character: ['user', '#66BB6A'],
  prop: ['cube', '#AB47BC'],
  environment: ['mountain', '#42A5F5'],
  texture: ['palette', '#FF8C00'],
  image: ['file-image', '#26A69A'],
  weapon: ['sword', '#EF5350'],
  vehicle: ['car', '#FFB300'],
  audio: ['music', '#EF5350'],
};
const AUDIO_LOOKS: Record<AudioSubtype, [string, string]> = {
  music: ['music', '#7E57C2'],
  voice: ['microphone', '#26A69A'],
  sfx: ['volume', '#EF5350'],
  ui: ['bell', '#FFB300'],
  ambient: ['wind', '#66BB6A'],
};

/** A card's icon, colour and type label. */
export function cardLook(asset: GalleryAsset): { icon: string; color: string; label: string } {
  if (asset.type === 'audio') {
    const sub = audioSubtype(asset.url);
    const [icon, color] = sub ? AUDIO_LOOKS[sub] : LOOKS.audio;
    return { icon, color, label: sub ?? 'audio' };
  }
  if (isUiImage(asset)) return { icon: 'window', color: '#26C6DA', label: 'ui' };
  const [icon, color] = LOOKS[asset.type] ?? ['file', '#90A4AE'];
  return { icon, color, label: asset.type };
}

/** The card's picture: the asset itself for images and textures, else its thumbnail. */
export const cardPicture = (a: GalleryAsset): string | null =>
  a.type === 'image' || a.type === 'texture' ? a.url : (a.thumbnail_url ?? null);

/** A tree of the asset files (folders first, then files, by name). */
export function assetTree(files: { path: string; url: string; size_bytes?: number }[]): TreeNode[] {
  const root: TreeNode = { name: '', type: 'directory', path: '', children: [] };
  for (const f of files) {
    const parts = f.path.split('/').filter(Boolean);
    let at = root;
    parts.forEach((part, i) => {
      const path = parts.slice(0, i + 1).join('/');
      if (i === parts.length - 1) {
        at.children!.push({ name: part, type: 'file', path, url: f.url, size_bytes: f.size_bytes });
        return;
      }
      let next = at.children!.find((c) => c.type === 'directory' && c.name === part);
      if (!next) at.children!.push((next = { name: part, type: 'directory', path, children: [] }));
      at = next;
    });
  }
  const sort = (nodes: TreeNode[]): TreeNode[] =>
    nodes
      .map((n) => (n.children ? { ...n, children: sort(n.children) } : n))
      .sort((a, b) => (a.type === b.type ? a.name.localeCompare(b.name) : a.type === 'directory' ? -1 : 1));
  return sort(root.children!);
}

/** The files view's size: whole kibibytes below 1 MiB, one decimal above (the uploads page rounds differently). */
export function fileSizeText(bytes: number | undefined): string | null {
  if (!bytes || bytes <= 0) return null;
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

// Tree files without a listed asset open by their preview kind; .webm files here are sounds.
const FILE_ASSET_TYPE: Partial<Record<string, string>> = { audio: 'audio', image: 'texture', model: 'prop' };

/** The asset a chosen tree file opens: the listed one with its URL, else one made from its extension, else none. */
export function assetForFile(node: TreeNode, assets: GalleryAsset[]): GalleryAsset | null {
  const listed = assets.find((a) => a.url === node.url);
  if (listed) return listed;
  const type = extensionWord(node.name) === 'webm' ? 'audio' : FILE_ASSET_TYPE[previewKind(node.name)];
  if (!type || !node.url) return null;
  return { id: node.path, type, name: node.name.replace(/\.[^.]+$/, ''), url: node.url, status: 'ready' };
}

/** A path or id placed into an agent prompt, without backquotes or line breaks. */
export const promptSafe = (text: string): string => text.replace(/[`\r\n\u2028\u2029]/g, '');

export function regeneratePrompt(path: string, prompt: string): string {
  const typed = prompt.trim();
  const using = typed ? ` using this prompt: "${typed}"` : '';
  return `Please regenerate the asset at \`${promptSafe(path)}\`${using}.\nUse the same generation tool that originally produced this asset, replace the file at the same path, and rebuild the game once it is in.`;
}

export function deletePrompt(id: string, godot: boolean): string {
  const refs = godot
    ? 'Remove any references to it (preloads, scene wiring, autoload entries, GDScript imports) and rebuild the game so the change takes effect.'
    : 'Remove any references to it (imports, preloads, scene wiring) and rebuild the game so the change takes effect.';
  return `Please delete the asset at \`${promptSafe(id)}\` from the game. ${refs}`;
}

/** The viewer of an asset: animated characters of the listed templates get the character viewers. */
export function viewerFor(asset: GalleryAsset, template: string | null): 'audio' | 'image' | 'third-person' | 'orbit' {
  if (asset.type === 'audio') return 'audio';
  if (asset.type === 'image' || asset.type === 'texture') return 'image';
  if (asset.type === 'character' && asset.has_animations && template === 'third_person') return 'third-person';
  return 'orbit';
}

export type MediaKind = 'video' | 'image' | 'text' | 'other';
export type MediaSection = 'trailer' | 'brand' | 'discord' | 'copy';
export const MEDIA_SECTIONS: readonly MediaSection[] = ['trailer', 'brand', 'discord', 'copy'];

export function mediaKind(path: string, given?: string | null): MediaKind {
  if (given === 'video' || given === 'image' || given === 'text' || given === 'other') return given;
  const file = withoutQuery(path);
  const ext = extensionWord(file);
  if (['mp4', 'webm', 'mov', 'm4v'].includes(ext)) return 'video';
  if (previewKind(file) === 'image') return 'image';
  if (['md', 'txt', 'json'].includes(ext)) return 'text';
  return 'other';
}
