// Markdown of model and server text, rendered safely: raw HTML is shown as text, links
// keep only https or in-app targets and images only https sources (or none, where a
// message must not fetch anything). What is left is the parser's own markup, so it can
// be set as HTML.
import { micromark } from 'micromark';
import { gfm, gfmHtml } from 'micromark-extension-gfm';
import { memo, useMemo, useRef } from 'react';
import { cn } from './kit/cn';
import { allowedUserLink } from './kit/safeUrl';

function tidy(root: DocumentFragment, images: boolean): void {
  for (const a of Array.from(root.querySelectorAll('a'))) {
    const target = allowedUserLink(a.getAttribute('href'));
    if (target === null) {
      a.replaceWith(...Array.from(a.childNodes));
      continue;
    }
    a.setAttribute('href', target);
    if (!target.startsWith('/')) {
      a.setAttribute('target', '_blank');
      a.setAttribute('rel', 'noopener noreferrer');
    }
  }
  for (const img of Array.from(root.querySelectorAll('img'))) {
    if (!images || !/^https:\/\//i.test(img.getAttribute('src') ?? '')) img.replaceWith(img.getAttribute('alt') ?? '');
    else img.setAttribute('loading', 'lazy');
  }
}

/** The HTML of a markdown text with nothing but the parser's markup and checked links. */
// Built once: combining the extensions is a good part of the cost of a short text.
const syntax = [gfm()];
const htmlSyntax = [gfmHtml()];

export function renderSafeMarkdown(text: string, { images = true }: { images?: boolean } = {}): string {
  const html = micromark(text, {
    extensions: syntax,
    htmlExtensions: htmlSyntax,
    allowDangerousHtml: false,
    allowDangerousProtocol: false,
  });
  const template = document.createElement('template');
  template.innerHTML = html;
  tidy(template.content, images);
  return template.innerHTML;
}

/** Blocks of a text, and where its last block starts so a longer text can resume there. */
export interface BlockSplit {
  text: string;
  blocks: string[];
  /** Offset of the last block's first line, and whether a code fence was open before it. */
  tailStart: number;
  tailFenced: boolean;
}

const FENCE = /^\s{0,3}(```|~~~)/;

/**
 * Splits a text into blocks at blank lines outside code fences. Long replies are drawn
 * block by block so a growing reply parses only its last block again. Given the split
 * of a text this one extends, only the last block on is split again and the blocks
 * before it are the same strings, so their drawn blocks are left alone.
 */
export function splitMarkdownBlocks(text: string, previous?: BlockSplit): BlockSplit {
  const resume = !!previous && previous.blocks.length > 0 && text.startsWith(previous.text);
  const blocks = resume ? previous.blocks.slice(0, -1) : [];
  let pos = resume ? previous.tailStart : 0;
  let fenced = resume ? previous.tailFenced : false;
  let tailStart = pos;
  let tailFenced = fenced;
  let current: string[] = [];
  for (;;) {
    const end = text.indexOf('\n', pos);
    const line = text.slice(pos, end === -1 ? text.length : end);
    const fencedBefore = fenced;
    if (FENCE.test(line)) fenced = !fenced;
    if (!fenced && line.trim() === '' && current.length) {
      blocks.push(current.join('\n'));
      current = [];
    } else if (fenced || line.trim() !== '') {
      if (!current.length) {
        tailStart = pos;
        tailFenced = fencedBefore;
      }
      current.push(line);
    }
    if (end === -1) break;
    pos = end + 1;
  }
  if (current.length) blocks.push(current.join('\n'));
  return { text, blocks, tailStart, tailFenced };
}

export function markdownBlocks(text: string): string[] {
  return splitMarkdownBlocks(text).blocks;
}

const CACHE_LIMIT = 500;
const rendered = new Map<string, string>();

function cachedBlock(block: string, images: boolean, settled: boolean): string {
  // A text's last block may still be growing: caching each of its versions would push
  // out the settled blocks a finished reply draws again.
  if (!settled) return renderSafeMarkdown(block, { images });
  const key = `${images ? 'i' : 't'}${block}`;
  let html = rendered.get(key);
  if (html === undefined) {
    html = renderSafeMarkdown(block, { images });
    if (rendered.size >= CACHE_LIMIT) rendered.delete(rendered.keys().next().value as string);
    rendered.set(key, html);
  }
  return html;
}

const Block = memo(function Block({ text, images, settled }: { text: string; images: boolean; settled: boolean }) {
  const html = useMemo(() => cachedBlock(text, images, settled), [text, images, settled]);
  return <div data-settled={settled || undefined} dangerouslySetInnerHTML={{ __html: html }} />;
});

/**
 * `images={false}` shows a picture's alt text instead of fetching it. `settled` says the
 * text is complete, so its last block is cached too (drawn again when its row remounts).
 */
export const Markdown = memo(function Markdown({
  text,
  className,
  images = true,
  settled = false,
}: {
  text: string;
  className?: string;
  images?: boolean;
  settled?: boolean;
}) {
  const split = useRef<BlockSplit | undefined>(undefined);
  const blocks = useMemo(() => {
    split.current = splitMarkdownBlocks(text, split.current);
    return split.current.blocks;
  }, [text]);
  return (
    <div className={cn('korvel-markdown space-y-2 break-words', className)}>
      {blocks.map((block, i) => (
        <Block key={i} text={block} images={images} settled={settled || i < blocks.length - 1} />
      ))}
    </div>
  );
});
