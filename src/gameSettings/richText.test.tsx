import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { applyMark } from './marks';
import { RichText } from './RichText';
import { looksLikeHtml, sanitizeDescription, sanitizeHtml, sanitizeMarkdownLinks } from './richText';

describe('HTML descriptions are cleaned', () => {
  it.each([
    ['a script goes with its content', '<p>Hi</p><script>alert(1)</script>', '<p>Hi</p>'],
    ['a script inside a paragraph', '<p>Hi<script>alert(1)</script></p>', '<p>Hi</p>'],
    ['event handlers are dropped', '<p onclick="alert(1)" onmouseover="x()">Hi</p>', '<p>Hi</p>'],
    [
      'a picture with an error handler keeps only its source',
      '<img src="https://cdn.example/a.png" onerror="alert(1)">',
      '<img src="https://cdn.example/a.png">',
    ],
    ['javascript: links lose their target', '<a href="javascript:alert(1)">x</a>', '<a>x</a>'],
    ['disguised javascript: links too', '<a href=" JaVaScRiPt:alert(1)">x</a>', '<a>x</a>'],
    ['data: links too', '<a href="data:text/html,<b>x</b>">x</a>', '<a>x</a>'],
    [
      'https links stay, opening apart',
      '<a href="https://korvel.example/x">x</a>',
      '<a href="https://korvel.example/x" rel="noopener noreferrer nofollow" target="_blank">x</a>',
    ],
    [
      'http links stay',
      '<a href="http://korvel.example/">x</a>',
      '<a href="http://korvel.example/" rel="noopener noreferrer nofollow" target="_blank">x</a>',
    ],
    [
      'mail links stay',
      '<a href="mailto:team@korvel.example">mail</a>',
      '<a href="mailto:team@korvel.example" rel="noopener noreferrer nofollow" target="_blank">mail</a>',
    ],
    ['http pictures go', '<img src="http://cdn.example/a.png">', ''],
    ['inline data pictures go', '<img src="data:image/png;base64,AAAA">', ''],
    ['frames, styles and forms go whole', '<iframe src="https://x"></iframe><style>p{}</style><form><input></form>ok', 'ok'],
    ['unknown elements keep their text', '<div><span style="color:red">Hi</span></div>', 'Hi'],
    [
      'allowed blocks stay',
      '<h2>T</h2><ul><li>a</li></ul><pre><code>x</code></pre><hr>',
      '<h2>T</h2><ul><li>a</li></ul><pre><code>x</code></pre><hr>',
    ],
    ['svg with script goes', '<svg><script>alert(1)</script></svg>ok', 'ok'],
  ])('%s', (_, html, clean) => expect(sanitizeHtml(html)).toBe(clean));
});

describe('markdown descriptions keep their text, lose bad targets', () => {
  it.each([
    ['[site](https://korvel.example)', '[site](https://korvel.example)'],
    ['[mail](mailto:a@b.co)', '[mail](mailto:a@b.co)'],
    ['[x](javascript:alert(1))', 'x)'],
    ['[x](data:text/html,hi)', 'x'],
    ['![shot](https://cdn.example/a.png)', '![shot](https://cdn.example/a.png)'],
    ['![shot](http://cdn.example/a.png)', 'shot'],
    ['plain **bold** text', 'plain **bold** text'],
  ])('%j → %j', (text, kept) => expect(sanitizeMarkdownLinks(text)).toBe(kept));

  it.each([
    ['## Title\n\nText', false],
    ['Use a < b and c > d', false],
    ['<p>Hi</p>', true],
    ['Text <br/> more', true],
  ])('%j is HTML: %s', (text, html) => expect(looksLikeHtml(text)).toBe(html));

  it('markdown with raw HTML in it is cleaned as HTML', () => {
    expect(sanitizeDescription('## T\n<script>alert(1)</script>')).not.toMatch(/script/);
  });
});

describe('the description as readers see it', () => {
  it.each([
    ['HTML', '<p onclick="alert(1)">Hi <a href="javascript:alert(2)">x</a><img src="x" onerror="alert(3)"><script>alert(4)</script></p>'],
    ['markdown', 'Hi [x](javascript:alert(2)) <script>alert(4)</script> <img src=x onerror=alert(3)>'],
  ])('%s never renders a script, a handler or a script link', (_, text) => {
    const { container } = render(<RichText text={text} />);
    expect(container.textContent).toContain('Hi');
    expect(container.querySelectorAll('script, [onclick], [onerror], a[href^="javascript"]')).toHaveLength(0);
  });
});

describe('toolbar marks', () => {
  it.each([
    ['bold', 'make it big', 8, 11, 'make it **big**'],
    ['italic', 'say hi', 4, 6, 'say _hi_'],
    ['heading', 'one\ntwo', 4, 7, 'one\n## two'],
    ['bullets', 'a\nb', 0, 3, '- a\n- b'],
    ['numbers', 'a\nb', 0, 3, '1. a\n2. b'],
    ['rule', 'a', 1, 1, 'a\n\n---\n\n'],
  ] as const)('%s', (mark, text, start, end, result) => expect(applyMark(text, start, end, mark)).toBe(result));

  it('a link wraps the selection; a picture stands on its own line', () => {
    expect(applyMark('see docs', 4, 8, 'link', 'https://korvel.example')).toBe('see [docs](https://korvel.example)');
    expect(applyMark('a', 1, 1, 'image', 'https://cdn.example/p.png')).toBe('a\n\n![](https://cdn.example/p.png)\n\n');
  });
});
