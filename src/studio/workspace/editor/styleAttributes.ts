// The code editor renders its lines as HTML strings with inline style attributes. The
// page policy refuses style attributes (its style nonce turns 'unsafe-inline' off), but
// styles set through the CSSOM are allowed: the build routes the editor's HTML writes
// through these helpers, which carry each style in a data attribute and apply it with
// `element.style` before the caller measures anything.
const MARK = 'data-korvel-style';
// A style attribute inside a start tag. Text between tags cannot hold "<" (the editor
// escapes it), so a match never starts in a line's text.
const STYLE_ATTR = /(<[a-zA-Z][^<>]*?\s)style="([^"]*)"/g;

/** The HTML with every style attribute renamed to the mark; whether any was. */
export function deferStyles(html: string): { html: string; moved: boolean } {
  let moved = false;
  const out = html.replace(STYLE_ATTR, (_all, head: string, style: string) => {
    moved = true;
    return `${head}${MARK}="${style}"`;
  });
  return { html: out, moved };
}

function applyStyles(root: Element | null): void {
  if (!root) return;
  for (const node of root.querySelectorAll<HTMLElement>(`[${MARK}]`)) {
    node.style.cssText = node.getAttribute(MARK) ?? '';
    node.removeAttribute(MARK);
  }
}

export function setHtml(element: Element, html: unknown): void {
  const { html: text, moved } = deferStyles(String(html));
  element.innerHTML = text;
  if (moved) applyStyles(element);
}

export function insertHtml(element: Element, where: InsertPosition, html: unknown): void {
  const { html: text, moved } = deferStyles(String(html));
  element.insertAdjacentHTML(where, text);
  if (moved) applyStyles(where === 'beforebegin' || where === 'afterend' ? element.parentElement : element);
}

export function setStyle(element: HTMLElement, css: string): void {
  element.style.cssText = css;
}
