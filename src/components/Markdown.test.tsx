import { describe, expect, test } from 'vitest';
import { markdownBlocks, renderSafeMarkdown } from './Markdown';

describe('safe markdown', () => {
  test.each([
    ['raw HTML is text', '<img src=x onerror=alert(1)> hi', (h: string) => !h.includes('<img') && h.includes('&lt;img')],
    ['script tags are text', '<script>alert(1)</script>', (h: string) => !h.includes('<script')],
    ['javascript: links lose their target', '[go](javascript:alert(1))', (h: string) => !h.includes('href') && h.includes('go')],
    ['data: links lose their target', '[go](data:text/html,hi)', (h: string) => !h.includes('href')],
    ['http links lose their target', '[go](http://example.test/)', (h: string) => !h.includes('href')],
    ['protocol-relative links lose their target', '[go](//evil.test/)', (h: string) => !h.includes('href')],
    ['https links open apart', '[go](https://example.test/)', (h: string) => h.includes('href="https://example.test/"') && h.includes('rel="noopener noreferrer"')],
    ['in-app links stay', '[plan](/plan/3)', (h: string) => h.includes('href="/plan/3"') && !h.includes('target')],
    ['non-https images become their alt text', '![cat](http://x.test/c.png)', (h: string) => !h.includes('<img') && h.includes('cat')],
    ['GFM tables render', '| a | b |\n|---|---|\n| 1 | 2 |', (h: string) => h.includes('<table>')],
    ['GFM strikethrough renders', '~~old~~', (h: string) => h.includes('<del>')],
  ])('%s', (_name, input, check) => {
    expect(check(renderSafeMarkdown(input))).toBe(true);
  });

  test('without images even an https picture is only its alt text', () => {
    const html = renderSafeMarkdown('![cat](https://x.test/c.png)', { images: false });
    expect(html).not.toContain('<img');
    expect(html).toContain('cat');
  });
});

describe('markdown blocks', () => {
  test.each([
    ['one\n\ntwo', ['one', 'two']],
    ['one\n\n\n\ntwo\nmore', ['one', 'two\nmore']],
    ['```\ncode\n\nstill code\n```\n\nafter', ['```\ncode\n\nstill code\n```', 'after']],
    ['', []],
  ])('%j', (text, blocks) => expect(markdownBlocks(text)).toEqual(blocks));
});
