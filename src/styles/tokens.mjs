// Design tokens of the interface kit: one table feeds the Tailwind theme and the CSS
// custom properties of both themes (dark is the default, ":root.light" overrides it,
// ".theme-dark" forces a subtree dark).

/** name: [dark, light]; one value when both themes share it. */
export const colors = {
  background: ['#0f1113', '#fff'],
  page: ['#0f1113', '#fff'],
  sidebar: ['#0f1113', '#f8f8f8'],
  panel: ['#08090b', '#fff'],
  card: ['#1c1e20', '#fff'],
  input: ['#1c1e20', '#f0f0f0'],
  surface: ['#1c1e20', '#f0f0f0'],
  'surface-2': ['#23262a', '#fff'],
  elevated: ['#23262a', '#fff'],
  'surface-2-hover': ['#2a2d31', '#f8f8f8'],
  fg: ['#f4f3f2', '#131313'],
  foreground: ['#f4f3f2', '#131313'],
  primary: ['#f4f3f2', '#131313'],
  'fg-secondary': ['#aaa', '#595959'],
  'muted-foreground': ['#aaa', '#595959'],
  'fg-tertiary': ['#8e8e8e', '#6c6c6c'],
  'tab-inactive': ['#8e8e8e', '#6c6c6c'],
  line: ['#33363b', '#e0e0e0'],
  muted: ['#33363b', '#e5e5e5'],
  secondary: ['#33363b', '#e5e5e5'],
  border: ['#2a2d31', '#e0e0e0'],
  'border-hover': ['#3d4146', '#d0d0d0'],
  pill: ['#ffffff0f', '#0000000d'],
  accent: ['#ff8600'],
  ring: ['#ff8600'],
  'on-accent': ['#171615', '#fff'],
  'primary-foreground': ['#0f1113', '#fff'],
  attention: ['#ff9a26', '#a84f00'],
  live: ['#18e63e', '#0e7a2c'],
  online: ['#18e63e', '#12a832'],
  building: ['#5ea4ff', '#1a5fcc'],
  failed: ['#ff5c5f', '#c8262a'],
  danger: ['#ff4245'],
  destructive: ['#ff4245'],
  'on-danger': ['#f4f3f2', '#fff'],
  success: ['#30d158'],
  warning: ['#ffd600'],
  unread: ['#2680ff'],
  favorite: ['#ff4d6d'],
  discord: ['#5865f2'],
  gold: ['#f2c14e', '#a87a12'],
  reward: ['#f2c14e', '#a87a12'],
  'rarity-legendary': ['#f2c14e', '#a87a12'],
  'rarity-epic': ['#b98af0', '#7a3fc8'],
  'rarity-rare': ['#7fa8f0', '#2f64c8'],
  silver: ['#c7ccd4', '#6b7280'],
  bronze: ['#d4925f', '#a65f2c'],
  'tier-common': ['#5a5a5a', '#8a8a8a'],
  'tier-common-deep': ['#2f2f2f', '#5c5c5c'],
  'tier-rare': ['#3b74d9'],
  'tier-rare-deep': ['#1a2f5c'],
  'tier-epic': ['#8a4ad8'],
  'tier-epic-deep': ['#381c5c'],
  'tier-legendary': ['#e0a63a'],
  'tier-legendary-deep': ['#6e3c0b'],
  glow: ['#104a0e', '#18e63e38'],
  'trend-base': ['#0b0c0b', '#fff'],
  'trend-mid': ['#131414', '#f5f5f5'],
  'trend-top': ['#1c1d1e', '#ececec'],
  'nav-surface': ['#0f1113eb', '#ffffffc4'],
  'nav-tint': ['#00000061', '#ffffff61'],
  'nav-ring': ['#ffffff1a', '#00000014'],
  'nav-glow': ['#2680ff', '#0c2d64'],
  'nav-glass-top': ['#ffffff1c', '#fff'],
  'nav-glass-bottom': ['#ffffff0a', '#fff'],
  navy: ['#0b1c3f', '#c9d6ee'],
  'navy-deep': ['#07112a', '#e6ecf7'],
  'on-scrim': ['#fff'],
  'scrim-40': ['rgb(0 0 0 / 0.4)'],
  'scrim-50': ['rgb(0 0 0 / 0.5)'],
  'scrim-60': ['rgb(0 0 0 / 0.6)'],
  'scrim-70': ['rgb(0 0 0 / 0.7)'],
  'scrim-80': ['rgb(0 0 0 / 0.8)'],
  'scrim-85': ['rgb(0 0 0 / 0.85)'],
};

/** name: [size, line height, letter spacing] */
export const fontSizes = {
  xs: ['0.75rem', '1.125rem', '-0.01em'],
  sm: ['0.875rem', '1.25rem', '-0.01em'],
  base: ['1rem', '1.5rem', '-0.01em'],
  lg: ['1.25rem', '1.875rem', '-0.012em'],
  'lg-sm': ['1.125rem', '1.625rem', '-0.012em'],
  display: ['6rem', '6.75rem', '-0.02em'],
  'display-sm': ['2.5rem', '3rem', '-0.02em'],
  h1: ['3.5rem', '4rem', '-0.02em'],
  h2: ['3.5rem', '4rem', '-0.02em'],
  'h1-sm': ['2.5rem', '3rem', '-0.02em'],
  'h2-sm': ['2rem', '2.5rem', '-0.015em'],
  h3: ['2rem', '2.625rem', '-0.013em'],
  'h3-sm': ['1.75rem', '2.25rem', '-0.012em'],
  tag: ['1rem', '1.5rem', '0.1em'],
  'tag-sm': ['0.875rem', '1.25rem', '0.1em'],
  ...Object.fromEntries([8, 9, 10, 11, 12, 13, 14, 15, 16].map((px) => [`${px}px`, [`${px}px`]])),
};

export const lineHeights = { 18: '18px', 22: '22px', 26: '26px' };

export const radii = {
  3: '3px',
  7: '7px',
  8: '8px',
  12: '12px',
  14: '14px',
  18: '18px',
  full: '9999px',
  sm: '6px',
  md: '10px',
  lg: '22px',
  card: 'var(--kit-card-radius)',
  inner: 'var(--kit-inner-radius)',
  panel: 'var(--kit-panel-radius)',
};

/** name: [dark, light] */
export const shadows = {
  popover: ['0 16px 40px -12px rgb(0 0 0 / 0.45)'],
  sheet: ['0 25px 50px -12px rgb(0 0 0 / 0.4)'],
  'sheet-player': ['0 -8px 32px rgb(0 0 0 / 0.5)'],
  thumb: ['0 1px 2px rgb(0 0 0 / 0.25)'],
  'nav-glass': [
    'inset 0 1px 0 rgb(255 255 255 / 0.12), 0 0 0 1px rgb(255 255 255 / 0.06), 0 4px 14px rgb(0 0 0 / 0.35)',
    '0 0 0 1px rgb(0 0 0 / 0.06), 0 2px 8px rgb(0 0 0 / 0.08)',
  ],
  'nav-glass-edge': [
    'inset 0 1px 0 rgb(255 255 255 / 0.08), 0 0 0 1px rgb(255 255 255 / 0.05)',
    '0 0 0 1px rgb(0 0 0 / 0.08), 0 1px 3px rgb(0 0 0 / 0.06)',
  ],
};

export const easings = { enter: 'cubic-bezier(0.16, 1, 0.3, 1)', soft: 'cubic-bezier(0.22, 1, 0.36, 1)' };
export const durations = { base: '200ms', fast: '150ms', menu: '160ms', sheet: '280ms', slow: '300ms', slower: '500ms', swap: '220ms' };

/** Layout spacing: [below 768 px, from 768 px] */
export const layout = {
  'card-pad': ['14px', '16px'],
  'card-radius': ['16px'],
  'inner-pad': ['14px', '16px'],
  'inner-radius': ['12px'],
  'panel-radius': ['16px'],
  'panel-pad': ['8px'],
  'panel-header-x': ['16px'],
  'panel-header-y': ['12px'],
  gap: ['8px'],
  'section-title-gap': ['16px'],
  'page-header-gap': ['24px', '32px'],
  'section-gap': ['36px', '48px'],
  'row-bleed': ['16px'],
};

// Han characters are drawn differently in Chinese, Japanese and Korean; the document's
// language picks the face (index.css sets --font-cjk per language).
export const fonts = {
  sans: [
    '"SF Pro Web"',
    'var(--font-cjk)',
    'system-ui',
    '-apple-system',
    'BlinkMacSystemFont',
    '"Inter"',
    '"Segoe UI"',
    'Roboto',
    'sans-serif',
  ],
  expanded: ['"SF Pro Expanded Web"', '"SF Pro Web"', 'var(--font-cjk)', 'system-ui', '"Inter"', 'sans-serif'],
  serif: ['ui-serif', 'Georgia', 'Cambria', '"Times New Roman"', 'serif'],
  mono: ['ui-monospace', 'SFMono-Regular', 'Menlo', 'Consolas', '"Liberation Mono"', 'monospace'],
};

/** CSS custom properties of one theme (index 0 dark, 1 light). */
export function themeVariables(index) {
  const vars = {};
  for (const [name, values] of Object.entries(colors)) vars[`--color-${name}`] = values[index] ?? values[0];
  for (const [name, values] of Object.entries(shadows)) vars[`--shadow-${name}`] = values[index] ?? values[0];
  return vars;
}

export function layoutVariables(index) {
  const vars = {};
  for (const [name, values] of Object.entries(layout)) vars[`--kit-${name}`] = values[index] ?? values[0];
  return vars;
}
