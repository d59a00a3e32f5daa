// Motion tokens for script-driven animation (CSS uses the Tailwind duration and easing
// names of the same values).
export const EASE_ENTER = [0.16, 1, 0.3, 1] as const;
export const EASE_SOFT = [0.22, 1, 0.36, 1] as const;
export const DURATION = { base: 0.2, fast: 0.15, menu: 0.16, sheet: 0.28, slow: 0.3, slower: 0.5, swap: 0.22 } as const;
/** Moving indicators (tab underline, segmented thumb). */
export const SNAPPY_SPRING = { type: 'spring', damping: 34, stiffness: 520 } as const;
