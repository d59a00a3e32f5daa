// The line of a file step without its file names: the chat shows what was done, the
// file itself is shown beside it.

// A name, a dot and an extension of one to eight letters or digits beginning with a letter.
const FILE_NAME = /^[^\s.][^\s]*\.[A-Za-z][A-Za-z0-9]{0,7}$/;

function stripped(word: string): string {
  let w = word.replace(/^[`'"(]+/, '');
  w = w.replace(/[,:;.]$/, '');
  return w.replace(/[`'")]+$/, '');
}

function isFileWord(word: string, path: string | null, base: string | null): boolean {
  const w = stripped(word);
  if (!w) return false;
  if (path && (w === path || w === base)) return true;
  if (w.includes('/')) return true;
  return FILE_NAME.test(w);
}

/** The message without file names; '' when nothing is left. */
export function withoutFileNames(message: string, filePath?: string | null): string {
  const path = filePath ?? null;
  const base = path ? (path.split('/').filter(Boolean).at(-1) ?? null) : null;
  const words = message.split(/\s+/).filter(Boolean);
  const kept = words.filter((w) => !isFileWord(w, path, base));
  if (kept.length === words.length) return message.trim();
  if (kept.length === 0) return '';
  if (kept.length === 1) return `${kept[0]} a file`;
  return kept.join(' ').replace(/ ([,:;.])/g, '$1');
}
