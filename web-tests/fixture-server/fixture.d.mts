import type { Fixture } from './index';
export type { Fixture, FixtureRequest, ScriptSpec } from './index';
export const SEED_KEY: string;
export const PRESETS: Record<number, unknown>;
export function createFixture(options?: { routes?: Array<(fixture: Fixture) => void> }): Fixture;
/** Throw from a route handler to answer at once. */
export function fail(status: number, body?: unknown): never;
