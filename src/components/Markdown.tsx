// Markdown of model and server text, rendered safely: raw HTML is shown as text, links
// keep only https or in-app targets and images only https sources. What is left is the
// parser's own markup, so it can be set as HTML.
import { micromark } from 'micromark';
import { gfm, gfmHtml } from 'micromark-extension-gfm';
import { memo, useMemo } from 'react';
import { cn } from './kit/cn';

function allowedLink(href: string): 'external' | 'internal' | null {
  if (/^https:\/\//i.test(href)) return 'external';
  if (href.startsWith('/') && !href.startsWith('//') && !href.startsWith('/\\')) return 'internal';
  return null;
}

function tidy(root: DocumentFragment): void {
  for (const a of Array.from(root.querySelectorAll('a'))) {
    const kind = allowedLink(a.getAttribute('href') ?? '');
    if (kind === null) {
      a.replaceWith(...Array.from(a.childNodes));
      continue;
    }
    if (kind === 'external') {
      a.setAttribute('target', '_blank');
      a.setAttribute('rel', 'noopener noreferrer');
    }
  }
  for (const img of Array.from(root.querySelectorAll('img'))) {
    if (!/^https:\/\//i.test(img.getAttribute('src') ?? '')) img.replaceWith(img.getAttribute('alt') ?? '');
    else img.setAttribute('loading', 'lazy');
  }
}

/** The HTML of a markdown text with nothing but the parser's markup and checked links. */
export function renderSafeMarkdown(text: string): string {
  const html = micromark(text, { extensions: [gfm()], htmlExtensions: [gfmHtml()], allowDangerousHtml: false, allowDangerousProtocol: false });
  const template = document.createElement('template');
  template.innerHTML = html;
  tidy(template.content);
  return template.innerHTML;
}

export const Markdown = memo(function Markdown({ text, className }: { text: string; className?: string }) {
  const html = useMemo(() => renderSafeMarkdown(text), [text]);
  return <div className={cn('korvel-markdown space-y-2 break-words', className)} dangerouslySetInnerHTML={{ __html: html }} />;
});
