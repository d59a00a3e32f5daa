// Whether a touch screen is the main pointer; new-game and plan-build requests report it.
export const isCoarsePointer = () => typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches;
