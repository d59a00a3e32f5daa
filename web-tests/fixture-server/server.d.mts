import type { Fixture } from './index';
export interface RunningFixtureServer {
  fixture: Fixture;
  port: number;
  origin: string;
  allowOrigin(origin: string): void;
  close(): Promise<void>;
}
export function startFixtureServer(options?: {
  port?: number;
  origins?: string[];
  fixture?: Fixture;
  model?: any;
}): Promise<RunningFixtureServer>;
