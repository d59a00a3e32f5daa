// Pictures the entry page already painted (marked `data-media-image` by the
// prerenderer). They are recorded before React replaces the root's content, so a
// component showing the same address can show it at once instead of a placeholder;
// holding the element keeps the decoded picture alive.

const recorded = new Map<string, HTMLImageElement>();

function keyOf(src: string, base: string): string | null {
  try {
    return new URL(src, base).href;
  } catch {
    return null;
  }
}

/** Record the loaded pictures marked `data-media-image` inside `root`; returns how many. */
export function recordMediaImages(root: ParentNode = document): number {
  let count = 0;
  for (const img of Array.from(root.querySelectorAll<HTMLImageElement>('img[data-media-image]'))) {
    const src = img.currentSrc || img.getAttribute('src') || '';
    const key = src ? keyOf(src, img.ownerDocument.baseURI) : null;
    if (!key || !img.complete || img.naturalWidth === 0) continue;
    recorded.set(key, img);
    count++;
  }
  return count;
}

/** Whether the picture at this address was already painted by the entry page. */
export function isRecordedMediaImage(src: string | null | undefined): boolean {
  if (!src || recorded.size === 0) return false;
  const key = keyOf(src, document.baseURI);
  return key !== null && recorded.has(key);
}

export function clearRecordedMediaImages(): void {
  recorded.clear();
}
