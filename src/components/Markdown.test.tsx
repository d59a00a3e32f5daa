import { describe, expect, test } from 'vitest';
import { markdownBlocks, renderSafeMarkdown, splitMarkdownBlocks } from './Markdown';

describe('safe markdown', () => {
  test.each([
    ['raw HTML is text', '<img src=x onerror=alert(1)> hi', (h: string) => !h.includes('<img') && h.includes('&lt;img')],
    ['script tags are text', '<script>alert(1)</script>', (h: string) => !h.includes('<script')],
    ['javascript: links lose their target', '[go](javascript:alert(1))', (h: string) => !h.includes('href') && h.includes('go')],
    ['data: links lose their target', '[go](data:text/html,hi)', (h: string) => !h.includes('href')],
    ['http links lose their target', '[go](http://example.test/)', (h: string) => !h.includes('href')],
    ['protocol-relative links lose their target', '[go](//evil.test/)', (h: string) => !h.includes('href')],
    [
      'https links open apart',
      '[go](https://example.test/)',
      (h: string) => h.includes('href="https://example.test/"') && h.includes('rel="noopener noreferrer"'),
    ],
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

  // A streamed text grows by any number of characters at a time: resuming from the split
  // of every shorter prefix gives the fresh split, with the finished blocks kept as they were.
  test.each([
    'one\n\ntwo **bold**\nmore\n\n\nthree',
    '# Title\n\n```js\nconst a = 1;\n\nconst b = 2;\n```\n\nafter the fence\n\n~~~\nx\n~~~',
    'para\n   ```\nindented fence\n\n   ```\ntail\n\n',
  ])('resuming a growing text: %j', (text) => {
    for (let cut = 0; cut <= text.length; cut++) {
      const before = splitMarkdownBlocks(text.slice(0, cut));
      const after = splitMarkdownBlocks(text, before);
      expect(after.blocks).toEqual(markdownBlocks(text));
      before.blocks.slice(0, -1).forEach((block, i) => expect(after.blocks[i]).toBe(block));
    }
  });

  test('a text that does not extend the last one is split afresh', () => {
    const before = splitMarkdownBlocks('one\n\ntwo');
    expect(splitMarkdownBlocks('uno\n\ndos', before).blocks).toEqual(['uno', 'dos']);
  });
});
