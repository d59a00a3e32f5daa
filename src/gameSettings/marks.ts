// The description toolbar's edits of the markdown text, around the selection.
export type Mark = 'bold' | 'italic' | 'heading' | 'bullets' | 'numbers' | 'code' | 'rule' | 'link' | 'image';

const lineStart = (text: string, at: number) => text.lastIndexOf('\n', at - 1) + 1;

/** Prefixes every line of the selection. */
function prefixLines(text: string, start: number, end: number, prefix: (i: number) => string): string {
  const from = lineStart(text, start);
  const lines = text.slice(from, end).split('\n');
  return text.slice(0, from) + lines.map((l, i) => prefix(i) + l).join('\n') + text.slice(end);
}

export function applyMark(text: string, start: number, end: number, mark: Mark, address = ''): string {
  const picked = text.slice(start, end);
  const around = (before: string, after: string, fallback: string) =>
    text.slice(0, start) + before + (picked || fallback) + after + text.slice(end);
  switch (mark) {
    case 'bold':
      return around('**', '**', 'bold');
    case 'italic':
      return around('_', '_', 'italic');
    case 'heading':
      return prefixLines(text, start, end, () => '## ');
    case 'bullets':
      return prefixLines(text, start, end, () => '- ');
    case 'numbers':
      return prefixLines(text, start, end, (i) => `${i + 1}. `);
    case 'code':
      return around('\n```\n', '\n```\n', 'code');
    case 'rule':
      return `${text.slice(0, end)}\n\n---\n\n${text.slice(end)}`;
    case 'link':
      return around('[', `](${address})`, address);
    case 'image':
      // Pictures stand on their own line: they are blocks, never inline.
      return `${text.slice(0, end)}\n\n![${picked}](${address})\n\n${text.slice(end)}`;
  }
}
