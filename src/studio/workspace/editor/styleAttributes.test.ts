import { describe, expect, it } from 'vitest';
import { deferStyles, insertHtml, setHtml } from './styleAttributes';

describe('editor HTML without style attributes', () => {
  it.each([
    ['a line', '<div style="top:10px;height:19px;" class="view-line"><span>x</span></div>', true],
    ['attributes before and after', '<span class="a" style="width:3px" title="t">a</span>', true],
    ['text that spells an attribute', '<span>const s = " style="evil"";</span>', false],
    ['escaped markup in text', '<span>&lt;b style="x"&gt;</span>', false],
    ['no style at all', '<div class="a">b</div>', false],
  ])('%s', (_name, html, moved) => {
    const out = deferStyles(html);
    expect(out.moved).toBe(moved);
    expect(/<[^>]*\sstyle=/.test(out.html)).toBe(false);
    // The text between tags is kept byte for byte.
    expect(out.html.replace(/<[^>]*>/g, '')).toBe(html.replace(/<[^>]*>/g, ''));
  });

  it('applies the styles through the element and leaves no mark or attribute', () => {
    const host = document.createElement('div');
    setHtml(host, '<div style="top: 10px; height: 19px;" class="view-line"><span style="color: red;">a</span></div>');
    const line = host.querySelector<HTMLElement>('.view-line')!;
    expect(line.style.top).toBe('10px');
    expect(line.querySelector('span')!.style.color).toBe('red');
    expect(host.querySelectorAll('[data-korvel-style]').length).toBe(0);

    insertHtml(line, 'afterend', '<div style="top: 29px;" class="view-line">b</div>');
    expect((host.lastElementChild as HTMLElement).style.top).toBe('29px');
    expect(host.querySelectorAll('[data-korvel-style]').length).toBe(0);
  });
});
