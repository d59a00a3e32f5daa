// The media kit's items from the game's files: clips, brand files, Discord materials and
// written copy under assets/media/ (clips also under the older assets/trailers/).
import { mediaKind, MEDIA_SECTIONS, type MediaKind, type MediaSection } from './gallery';

export interface MediaItem {
  id: string;
  section: string;
  kind: MediaKind;
  path: string;
  url: string;
  name: string;
}

const FOLDER_SECTION: Record<string, MediaSection> = { trailers: 'trailer', brand: 'brand', discord: 'discord', copy: 'copy' };

/** The section of a file, from its folder; null for files outside the media kit. */
export function mediaSectionOf(path: string): string | null {
  const m = /^assets\/media\/([^/]+)\/[^/]/.exec(path) ?? /^assets\/(trailers)\/[^/]/.exec(path);
  if (!m) return null;
  return FOLDER_SECTION[m[1]] ?? m[1];
}

/** The address the engine serves a game file from. */
export function engineFileUrl(engineOrigin: string, engineName: string, path: string): string {
  return `${engineOrigin.replace(/\/+$/, '')}/play/${encodeURIComponent(engineName)}/${path.split('/').map(encodeURIComponent).join('/')}`;
}

export function mediaItems(files: { path: string }[], urlOf: (path: string) => string): MediaItem[] {
  return files
    .map((f) => ({ f, section: mediaSectionOf(f.path) }))
    .filter((x): x is { f: { path: string }; section: string } => x.section !== null)
    .sort((a, b) => a.f.path.localeCompare(b.f.path))
    .map(({ f, section }) => ({
      id: f.path,
      section,
      kind: mediaKind(f.path),
      path: f.path,
      url: urlOf(f.path),
      name: f.path.split('/').pop() ?? f.path,
    }));
}

/** Items by the shown sections, in order; items of other sections are kept aside. */
export function mediaBySection(items: MediaItem[]): Record<MediaSection, MediaItem[]> {
  return Object.fromEntries(MEDIA_SECTIONS.map((s) => [s, items.filter((i) => i.section === s)])) as Record<MediaSection, MediaItem[]>;
}

/** Links of "other" items open only over https. */
export const openableLink = (url: string): boolean => /^https:\/\//i.test(url);
