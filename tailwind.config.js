// Utility classes generated from the kit's design tokens (src/styles/tokens.mjs).
import plugin from 'tailwindcss/plugin';
import * as tokens from './src/styles/tokens.mjs';

const mapValues = (object, fn) => Object.fromEntries(Object.entries(object).map(([k, v]) => [k, fn(v, k)]));

/** @type {import('tailwindcss').Config} */
export default {
  content: ['./index.html', './src/**/*.{ts,tsx}'],
  darkMode: ['variant', [':root:not(.light) &', '.theme-dark &']],
  theme: {
    extend: {
      colors: mapValues(tokens.colors, (_v, name) => `var(--color-${name})`),
      fontSize: mapValues(tokens.fontSizes, ([size, lineHeight, letterSpacing]) =>
        lineHeight ? [size, { lineHeight, letterSpacing }] : size,
      ),
      lineHeight: tokens.lineHeights,
      borderRadius: tokens.radii,
      boxShadow: mapValues(tokens.shadows, (_v, name) => `var(--shadow-${name})`),
      transitionTimingFunction: tokens.easings,
      transitionDuration: tokens.durations,
      fontFamily: tokens.fonts,
      spacing: { nav: '36px' },
      width: { nav: '36px' },
      height: { nav: '36px' },
    },
  },
  plugins: [
    plugin(({ addBase }) => {
      addBase({
        ':root': { ...tokens.themeVariables(0), ...tokens.layoutVariables(0), colorScheme: 'dark' },
        ':root.light': { ...tokens.themeVariables(1), colorScheme: 'light' },
        '.theme-dark': { ...tokens.themeVariables(0), colorScheme: 'dark' },
        '@media (min-width: 768px)': { ':root': tokens.layoutVariables(1) },
      });
    }),
  ],
};
