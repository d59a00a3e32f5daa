// Serves the fixture API to a test file through msw: listening for the whole file,
// its data reset before every test.
import { setupServer } from 'msw/node';
import { afterAll, beforeAll, beforeEach } from 'vitest';
import { fixtureHandlers } from '../../web-tests/fixture-server/msw.mjs';

export function serveFixtureApi(origin: string) {
  const { fixture, handlers } = fixtureHandlers(origin);
  const server = setupServer(...handlers);
  beforeAll(() => server.listen({ onUnhandledRequest: 'error' }));
  afterAll(() => server.close());
  beforeEach(() => fixture.reset());
  return { fixture, server };
}
