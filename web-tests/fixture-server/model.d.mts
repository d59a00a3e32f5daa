export const SEED_KEY: string;
export function sha256Hex(text: string | Buffer): string;
export function createModel(): any;
