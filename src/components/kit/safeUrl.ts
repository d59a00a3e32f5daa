// Addresses a component may turn into a link target. Script-capable schemes are never
// rendered, however they are disguised with case, spaces or control characters.
const UNSAFE = /^(javascript|data|vbscript):/;
// eslint-disable-next-line no-control-regex
const SPACE_AND_CONTROL = /[\u0000-\u0020\u007f]/g;

export function isUnsafeUrl(url: string | null | undefined): boolean {
  if (url == null) return false;
  const plain = String(url).replace(SPACE_AND_CONTROL, '').toLowerCase();
  return UNSAFE.test(plain);
}

/** An absolute address: with a scheme, or protocol-relative. */
export function isAbsoluteUrl(url: string): boolean {
  return /^[a-z][a-z0-9+.-]*:/i.test(url) || url.startsWith('//');
}

export function isWebUrl(url: string): boolean {
  return /^https?:\/\//i.test(url) || url.startsWith('//');
}

/**
 * Links from the server or from users: in-app paths and https only (mailto:/tel: when
 * the caller allows them). Gives the address to render, or null.
 */
export function allowedUserLink(url: string | null | undefined, extra: ReadonlyArray<'mailto' | 'tel'> = []): string | null {
  if (!url) return null;
  const text = String(url).trim();
  if (isUnsafeUrl(text)) return null;
  if (text.startsWith('/') && !text.startsWith('//') && !text.startsWith('/\\')) return text;
  try {
    const parsed = new URL(text);
    if (parsed.protocol === 'https:') return parsed.href;
    if (parsed.protocol === 'mailto:' && extra.includes('mailto')) return text;
    if (parsed.protocol === 'tel:' && extra.includes('tel')) return text;
  } catch {
    return null;
  }
  return null;
}
