// Class joining with conflict resolution that knows the kit's own token names, so
// "text-sm text-h3" keeps h3 and "rounded-12 rounded-full" keeps full.
import { clsx, type ClassValue } from 'clsx';
import { extendTailwindMerge } from 'tailwind-merge';

const FONT_SIZES = [
  'xs',
  'sm',
  'base',
  'lg',
  'lg-sm',
  'display',
  'display-sm',
  'h1',
  'h2',
  'h1-sm',
  'h2-sm',
  'h3',
  'h3-sm',
  'tag',
  'tag-sm',
  ...[8, 9, 10, 11, 12, 13, 14, 15, 16].map((n) => `${n}px`),
];
const RADII = ['3', '7', '8', '12', '14', '18', 'full', 'sm', 'md', 'lg', 'card', 'inner', 'panel', 'none'];
const SHADOWS = ['popover', 'sheet', 'sheet-player', 'thumb', 'nav-glass', 'nav-glass-edge', 'none'];
const EASINGS = ['enter', 'soft', 'linear', 'in', 'out', 'in-out'];

export const twMerge = extendTailwindMerge({
  extend: {
    classGroups: {
      'font-size': [{ text: FONT_SIZES }],
      rounded: [{ rounded: RADII }],
      shadow: [{ shadow: SHADOWS }],
      ease: [{ ease: EASINGS }],
    },
  },
});

export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
