// The storefront's looks: colour themes, fonts and corner styles a store page can take.
export interface ColorTheme {
  id: string;
  label: string;
  bg: string;
  surface: string;
  primary: string;
  accent: string;
  text: string;
  muted: string;
  border: string;
}

export const COLOR_THEMES: ColorTheme[] = [
  {
    id: 'midnight',
    label: 'Midnight',
    bg: '#0a0e1a',
    surface: '#111827',
    primary: '#3b82f6',
    accent: '#60a5fa',
    text: '#f1f5f9',
    muted: '#94a3b8',
    border: '#1e293b',
  },
  {
    id: 'volcanic',
    label: 'Volcanic',
    bg: '#1a0a0a',
    surface: '#1f1212',
    primary: '#ef4444',
    accent: '#f97316',
    text: '#fef2f2',
    muted: '#a8a29e',
    border: '#2d1b1b',
  },
  {
    id: 'arctic',
    label: 'Arctic',
    bg: '#f0f9ff',
    surface: '#ffffff',
    primary: '#0ea5e9',
    accent: '#06b6d4',
    text: '#0c4a6e',
    muted: '#64748b',
    border: '#e0f2fe',
  },
  {
    id: 'forest',
    label: 'Forest',
    bg: '#0a1a0e',
    surface: '#111f14',
    primary: '#22c55e',
    accent: '#4ade80',
    text: '#f0fdf4',
    muted: '#86efac',
    border: '#1a2e1e',
  },
  {
    id: 'neon',
    label: 'Neon',
    bg: '#030303',
    surface: '#0a0a0a',
    primary: '#06b6d4',
    accent: '#ec4899',
    text: '#f8fafc',
    muted: '#71717a',
    border: '#18181b',
  },
  {
    id: 'sunset',
    label: 'Sunset',
    bg: '#1a0f0a',
    surface: '#1f1510',
    primary: '#f59e0b',
    accent: '#a855f7',
    text: '#fef3c7',
    muted: '#d6d3d1',
    border: '#2d1f14',
  },
  {
    id: 'minimal',
    label: 'Minimal',
    bg: '#ffffff',
    surface: '#fafafa',
    primary: '#171717',
    accent: '#525252',
    text: '#0a0a0a',
    muted: '#737373',
    border: '#e5e5e5',
  },
  {
    id: 'royal',
    label: 'Royal',
    bg: '#0f0a1a',
    surface: '#1a1225',
    primary: '#a855f7',
    accent: '#eab308',
    text: '#f5f3ff',
    muted: '#a78bfa',
    border: '#2e1f4d',
  },
];

export const FONTS = [
  { id: 'modern', label: 'Modern', family: 'Inter, sans-serif', preview: 'Clean & contemporary' },
  { id: 'classic', label: 'Classic', family: 'Fraunces, serif', preview: 'Elegant & timeless' },
  { id: 'retro', label: 'Retro', family: 'Pixelify Sans, cursive', preview: 'Pixel arcade' },
  { id: 'handwritten', label: 'Handwritten', family: 'Gloria Hallelujah, cursive', preview: 'Casual & playful' },
  { id: 'monospace', label: 'Monospace', family: 'Share Tech Mono, monospace', preview: 'Technical & precise' },
];

export const CORNERS = [
  { id: 'none', label: 'Sharp', about: 'Completely square corners' },
  { id: 'medium', label: 'Rounded', about: 'Subtle rounded corners' },
  { id: 'full', label: 'Pill', about: 'Fully rounded buttons & cards' },
];

export const DEFAULT_THEME = { color_theme: 'midnight', font_family: 'modern', border_radius: 'medium' };
