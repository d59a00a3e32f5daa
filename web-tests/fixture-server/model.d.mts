export const SEED_KEY: string;
