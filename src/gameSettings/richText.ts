// Game descriptions are markdown or HTML written by creators. HTML is reduced to a small
// set of elements before it is shown or saved: no scripts, no event handlers, links only
// to http(s) and mail addresses, pictures only from https.

/** Elements kept; anything else is unwrapped (its text stays) or, for DROP, removed whole. */
const KEEP = new Set(['p', 'br', 'strong', 'b', 'em', 'i', 'h2', 'h3', 'ul', 'ol', 'li', 'a', 'img', 'pre', 'code', 'hr', 'blockquote']);
const DROP = new Set([
  'script',
  'style',
  'iframe',
  'object',
  'embed',
  'template',
  'noscript',
  'svg',
  'math',
  'form',
  'link',
  'meta',
  'base',
]);

export const looksLikeHtml = (text: string): boolean => /<\/?[a-z][a-z0-9]*(\s[^>]*)?\/?>/i.test(text);

/** A link target a description may carry: http(s) or mailto, else null. */
export function safeLinkHref(href: string | null): string | null {
  if (!href) return null;
  try {
    const url = new URL(href.trim());
    if (url.protocol === 'http:' || url.protocol === 'https:' || url.protocol === 'mailto:') return url.href;
  } catch {
    return null;
  }
  return null;
}

/** A picture a description may show: https only. */
export function safeImageSrc(src: string | null): string | null {
  if (!src) return null;
  try {
    const url = new URL(src.trim());
    return url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

function cleanChildren(from: Node, into: Node, doc: Document) {
  for (const child of Array.from(from.childNodes)) {
    if (child.nodeType === 3) {
      into.appendChild(doc.createTextNode(child.textContent ?? ''));
      continue;
    }
    if (child.nodeType !== 1) continue;
    const el = child as Element;
    const tag = el.tagName.toLowerCase();
    if (DROP.has(tag)) continue;
    if (!KEEP.has(tag)) {
      cleanChildren(el, into, doc);
      continue;
    }
    const copy = cleanElement(el, tag, doc);
    if (!copy) continue;
    cleanChildren(el, copy, doc);
    into.appendChild(copy);
  }
}

function cleanElement(el: Element, tag: string, doc: Document): Element | null {
  if (tag === 'img') {
    const src = safeImageSrc(el.getAttribute('src'));
    if (!src) return null;
    const img = doc.createElement('img');
    img.setAttribute('src', src);
    const alt = el.getAttribute('alt');
    if (alt) img.setAttribute('alt', alt);
    return img;
  }
  const copy = doc.createElement(tag);
  if (tag === 'a') {
    const href = safeLinkHref(el.getAttribute('href'));
    if (href) {
      copy.setAttribute('href', href);
      copy.setAttribute('rel', 'noopener noreferrer nofollow');
      copy.setAttribute('target', '_blank');
    }
  }
  return copy;
}

/** The HTML with only the allowed elements and attributes left. */
export function sanitizeHtml(html: string): string {
  const doc = new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html');
  const out = document.implementation.createHTMLDocument('');
  const box = out.createElement('div');
  cleanChildren(doc.body, box, out);
  return box.innerHTML;
}

const MD_LINK = /(!?)\[([^\]]*)\]\(\s*([^)\s]*)([^)]*)\)/g;

/** Markdown links and pictures to disallowed places keep their words and lose the target. */
export function sanitizeMarkdownLinks(text: string): string {
  return text.replace(MD_LINK, (whole, bang: string, words: string, target: string) => {
    const ok = bang ? safeImageSrc(target) : safeLinkHref(target);
    return ok ? whole : words;
  });
}

/** What a description becomes before it is saved or shown: HTML cleaned, markdown links checked. */
export const sanitizeDescription = (text: string): string => (looksLikeHtml(text) ? sanitizeHtml(text) : sanitizeMarkdownLinks(text));
