// The studio's file icons: a glyph and a colour per kind of file.
import type { SVGProps } from 'react';

export type FileGlyph =
  | 'gear'
  | 'file-code'
  | 'cubes'
  | 'cube'
  | 'key'
  | 'file-image'
  | 'vector-square'
  | 'file-audio'
  | 'brackets-curly'
  | 'file-lines'
  | 'font'
  | 'file'
  | 'folder'
  | 'folder-open';

const RULES: Array<[string[], FileGlyph, string]> = [
  [['.gd'], 'file-code', '#FF8C00'],
  [['.gdshader', '.gdshaderinc'], 'file-code', '#EC407A'],
  [['.tscn'], 'cubes', '#478CBF'],
  [['.tres', '.res'], 'cube', '#478CBF'],
  [['.godot'], 'gear', '#478CBF'],
  [['.uid'], 'key', '#26C6DA'],
  [['.gdignore'], 'key', '#78909C'],
  [['.import'], 'gear', '#78909C'],
  [['.py'], 'file-code', '#3776AB'],
  [['.ts', '.tsx'], 'file-code', '#3178C6'],
  [['.js', '.jsx'], 'file-code', '#F7DF1E'],
  [['.glb', '.gltf', '.fbx', '.obj'], 'cube', '#AB47BC'],
  [['.png', '.jpg', '.jpeg', '.webp', '.gif'], 'file-image', '#26A69A'],
  [['.svg'], 'vector-square', '#FFB300'],
  [['.mp3', '.wav', '.ogg', '.flac'], 'file-audio', '#EF5350'],
  [['.json', '.yaml', '.yml', '.toml'], 'brackets-curly', '#FBC02D'],
  [['.cfg', '.ini'], 'gear', '#9E9E9E'],
  [['.md'], 'file-lines', '#42A5F5'],
  [['.txt'], 'file-lines', '#90A4AE'],
  [['.csv'], 'file-lines', '#66BB6A'],
  [['.ttf', '.otf', '.woff', '.woff2'], 'font', '#7E57C2'],
  [['.bin', '.dat'], 'file', '#9E9E9E'],
];

export function fileIconOf(path: string): { glyph: FileGlyph; color: string } {
  const lower = path.toLowerCase();
  if (lower.endsWith('.korvel_meta.json')) return { glyph: 'gear', color: '#FF6B9D' };
  const dot = lower.lastIndexOf('.');
  const ext = dot >= 0 && dot > lower.lastIndexOf('/') ? lower.slice(dot) : '';
  for (const [exts, glyph, color] of RULES) if (exts.includes(ext)) return { glyph, color };
  return { glyph: 'file', color: '#90A4AE' };
}

const PATHS: Record<FileGlyph, string> = {
  file: 'M6 3h8l4 4v14H6zM14 3v4h4',
  'file-code': 'M6 3h8l4 4v14H6zM14 3v4h4M10 12l-2 2 2 2M14 12l2 2-2 2',
  'file-image': 'M6 3h8l4 4v14H6zM14 3v4h4M8 18l3-4 2 2 1.5-1.5L17 18z',
  'file-audio': 'M6 3h8l4 4v14H6zM14 3v4h4M11 17a1.5 1.5 0 1 1 0-.1V11l4-1v5',
  'file-lines': 'M6 3h8l4 4v14H6zM14 3v4h4M9 12h6M9 15h6M9 18h4',
  gear: 'M12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM12 3v3M12 18v3M3 12h3M18 12h3M5.6 5.6l2.1 2.1M16.3 16.3l2.1 2.1M5.6 18.4l2.1-2.1M16.3 7.7l2.1-2.1',
  cube: 'M12 3l8 4.5v9L12 21l-8-4.5v-9zM12 12l8-4.5M12 12v9M12 12L4 7.5',
  cubes: 'M7 4l4 2v4l-4 2-4-2V6zM17 4l4 2v4l-4 2-4-2V6zM12 12l4 2v4l-4 2-4-2v-4z',
  key: 'M8 15a4 4 0 1 1 2.8-6.8L20 8v3h-2v2h-2v2h-3.2A4 4 0 0 1 8 15z',
  'vector-square': 'M5 5h14v14H5zM3 3h4v4H3zM17 3h4v4h-4zM3 17h4v4H3zM17 17h4v4h-4z',
  'brackets-curly':
    'M9 4c-2 0-3 1-3 3v2c0 1.5-1 3-2 3 1 0 2 1.5 2 3v2c0 2 1 3 3 3M15 4c2 0 3 1 3 3v2c0 1.5 1 3 2 3-1 0-2 1.5-2 3v2c0 2-1 3-3 3',
  font: 'M5 20l7-16 7 16M8 14h8',
  folder: 'M3 6h6l2 2h10v11H3z',
  'folder-open': 'M3 6h6l2 2h8v3M3 6v13h15l3-8H6l-3 8',
};

export function FileGlyphIcon({ glyph, color, ...props }: { glyph: FileGlyph; color: string } & SVGProps<SVGSVGElement>) {
  return (
    <svg
      width="1em"
      height="1em"
      viewBox="0 0 24 24"
      fill="none"
      stroke={color}
      strokeWidth={1.8}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden
      focusable={false}
      {...props}
    >
      <path d={PATHS[glyph]} />
    </svg>
  );
}

export function FileIcon({ path, ...props }: { path: string } & SVGProps<SVGSVGElement>) {
  const { glyph, color } = fileIconOf(path);
  return <FileGlyphIcon glyph={glyph} color={color} {...props} />;
}

export function FolderIcon({ open, ...props }: { open: boolean } & SVGProps<SVGSVGElement>) {
  return <FileGlyphIcon glyph={open ? 'folder-open' : 'folder'} color={open ? '#FFCA28' : '#90A4AE'} {...props} />;
}
