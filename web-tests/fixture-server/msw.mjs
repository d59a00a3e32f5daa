// The fixture API as msw handlers, for unit tests that need an API without a socket.
import { http, HttpResponse } from 'msw';
import { createFixture } from './fixture.mjs';

/** Handlers answering every request under `origin` from a fixture (a new one by default). */
export function fixtureHandlers(origin, fixture = createFixture()) {
  const handler = http.all(`${origin}/*`, async ({ request }) => {
    const url = new URL(request.url);
    const headers = {};
    request.headers.forEach((value, name) => {
      headers[name.toLowerCase()] = value;
    });
    const text = request.method === 'GET' || request.method === 'HEAD' ? undefined : await request.text();
    const answer = await fixture.handle({ method: request.method, url: url.pathname + url.search, headers, body: text || undefined });
    return new HttpResponse(answer.body === '' ? null : answer.body, { status: answer.status, headers: answer.headers });
  });
  return { fixture, handlers: [handler] };
}
