// A game description as readers see it: markdown through the one markdown renderer,
// HTML rebuilt as React elements from its cleaned form, so no markup of the creator's
// reaches the page as HTML.
import { createElement, type ReactNode } from 'react';
import { Markdown } from '../components/Markdown';
import { looksLikeHtml, sanitizeDescription, sanitizeHtml } from './richText';

function toReact(node: Node, key: number): ReactNode {
  if (node.nodeType === 3) return node.textContent;
  if (node.nodeType !== 1) return null;
  const el = node as Element;
  const tag = el.tagName.toLowerCase();
  const props: Record<string, unknown> = { key };
  for (const name of ['href', 'src', 'alt', 'rel', 'target']) {
    const v = el.getAttribute(name);
    if (v !== null) props[name] = v;
  }
  const children = Array.from(el.childNodes).map(toReact);
  return tag === 'img' || tag === 'br' || tag === 'hr' ? createElement(tag, props) : createElement(tag, props, ...children);
}

export function RichText({ text, className }: { text: string; className?: string }) {
  if (!looksLikeHtml(text)) return <Markdown text={sanitizeDescription(text)} className={className} />;
  const doc = new DOMParser().parseFromString(`<body>${sanitizeHtml(text)}</body>`, 'text/html');
  return <div className={className}>{Array.from(doc.body.childNodes).map(toReact)}</div>;
}
