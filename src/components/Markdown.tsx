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

/**
 * Splits a text into blocks at blank lines outside code fences. Long replies are drawn
 * block by block so a growing reply parses only its last block again.
 */
export function markdownBlocks(text: string): string[] {
  const blocks: string[] = [];
  let current: string[] = [];
  let fenced = false;
  for (const line of text.split('\n')) {
    if (/^\s{0,3}(```|~~~)/.test(line)) fenced = !fenced;
    if (!fenced && line.trim() === '' && current.length) {
      blocks.push(current.join('\n'));
      current = [];
    } else if (fenced || line.trim() !== '') {
      current.push(line);
    }
  }
  if (current.length) blocks.push(current.join('\n'));
  return blocks;
}

const CACHE_LIMIT = 500;
const rendered = new Map<string, string>();

function cachedBlock(block: string): string {
  let html = rendered.get(block);
  if (html === undefined) {
    html = renderSafeMarkdown(block);
    if (rendered.size >= CACHE_LIMIT) rendered.delete(rendered.keys().next().value as string);
    rendered.set(block, html);
  }
  return html;
}

const Block = memo(function Block({ text }: { text: string }) {
  const html = useMemo(() => cachedBlock(text), [text]);
  return <div dangerouslySetInnerHTML={{ __html: html }} />;
});

export const Markdown = memo(function Markdown({ text, className }: { text: string; className?: string }) {
  const blocks = useMemo(() => markdownBlocks(text), [text]);
  return (
    <div className={cn('korvel-markdown space-y-2 break-words', className)}>
      {blocks.map((block, i) => (
        <Block key={i} text={block} />
      ))}
    </div>
  );
});
