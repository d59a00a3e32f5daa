// Types for TypeScript tests that use the fixture API.
export interface FixtureRequest {
  id: string;
  method: string;
  path: string;
  query: Record<string, string>;
  headers: Record<string, string | string[] | undefined>;
  body: unknown;
  status: number;
}

export interface ScriptSpec {
  id?: string;
  method?: string;
  path?: string | RegExp;
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
  html?: boolean;
  times?: number;
  delayMs?: number;
  hold?: boolean;
}

export interface Fixture {
  model: any;
  log: FixtureRequest[];
  add(method: string, pattern: string, handler: (ctx: any) => unknown): void;
  script(spec: ScriptSpec): string;
  release(ids?: string[]): number;
  heldRequests(): string[];
  reset(): void;
  requests(filter?: { method?: string; path?: string }): FixtureRequest[];
  handle(request: {
    method: string;
    url: string;
    headers: Record<string, string>;
    body?: string;
  }): Promise<{ status: number; headers: Record<string, string>; body: string }>;
}
