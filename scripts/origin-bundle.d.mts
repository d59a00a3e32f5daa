export const ROOT: string;
export const STAND_INS: { errorDsn: string; api: string; site: string; cdn: string; play: string };
export type OriginValues = Record<keyof typeof STAND_INS, string>;
export function sharedBundleDir(root?: string): string;
export function ensureSharedBundle(root?: string, options?: { logLevel?: string }): string;
export function placeOrigins(from: string, to: string, values: OriginValues): string;
export function replaceAll(text: string, pairs: Array<[string, string]>): string;
