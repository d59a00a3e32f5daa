// Sizes as the workspace shows them (binary units: 1 KB = 1,024 bytes, 1 MB = 1,024²).
export const MIB = 1024 * 1024;

export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < MIB) return `${(bytes / 1024).toFixed(1)} KB`;
  if (bytes < 1024 * MIB) return `${(bytes / MIB).toFixed(1)} MB`;
  return `${(bytes / (1024 * MIB)).toFixed(2)} GB`;
}

export function megabytes(bytes: number, digits: number): string {
  return (bytes / MIB).toFixed(digits);
}

/** The save shortcut as the platform writes it. */
export function saveShortcut(platform: string = typeof navigator === 'undefined' ? '' : navigator.platform): string {
  return /mac|iphone|ipad|ipod/i.test(platform) ? '⌘S' : 'Ctrl+S';
}
