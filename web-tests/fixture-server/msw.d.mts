import type { RequestHandler } from 'msw';
import type { Fixture } from './index';
export function fixtureHandlers(origin: string, fixture?: Fixture): { fixture: Fixture; handlers: RequestHandler[] };
