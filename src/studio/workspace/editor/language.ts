// Which editor language a file gets, and how the status bar names it.
const BY_EXTENSION: Record<string, string> = {
  gd: 'gdscript',
  gdshader: 'cpp',
  gdshaderinc: 'cpp',
  tscn: 'ini',
  tres: 'ini',
  godot: 'ini',
  cfg: 'ini',
  ini: 'ini',
  json: 'json',
  md: 'markdown',
  py: 'python',
  js: 'javascript',
  jsx: 'javascript',
  ts: 'typescript',
  tsx: 'typescript',
  html: 'html',
  htm: 'html',
  css: 'css',
  yml: 'yaml',
  yaml: 'yaml',
  toml: 'toml',
};

export function languageOf(path: string): string {
  const name = path.slice(path.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  if (dot < 0) return 'plaintext';
  return BY_EXTENSION[name.slice(dot + 1).toLowerCase()] ?? 'plaintext';
}

const NAMES: Record<string, string> = {
  gdscript: 'GDScript',
  plaintext: 'Plain text',
  json: 'JSON',
  markdown: 'Markdown',
  yaml: 'YAML',
  toml: 'TOML',
  ini: 'INI',
  javascript: 'JavaScript',
  typescript: 'TypeScript',
  python: 'Python',
  cpp: 'GLSL',
};

export function languageName(id: string): string {
  return NAMES[id] ?? (id ? id[0].toUpperCase() + id.slice(1) : id);
}

/** Tabs for game scripts, spaces everywhere else. */
export function insertsSpaces(language: string): boolean {
  return language !== 'gdscript';
}
