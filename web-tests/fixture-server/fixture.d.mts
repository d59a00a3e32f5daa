import type { Fixture } from './index';
export type { Fixture, FixtureRequest, ScriptSpec } from './index';
export const SEED_KEY: string;
export const PRESETS: Record<number, unknown>;
export function createFixture(options?: { routes?: Array<(fixture: Fixture) => void> }): Fixture;
