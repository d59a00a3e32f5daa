import { http, HttpResponse } from 'msw';
import { afterEach, describe, expect, test } from 'vitest';
import { statusOf } from '../lib/api/errors';
import { API_ORIGIN, REST_BASE } from '../lib/config/buildSettings';
import { serveFixtureApi } from '../test/fixtureApi';
import { CommentsPathMissingError, fetchLatestComments, resetCommentsPath } from './gamesApi';

const { server } = serveFixtureApi(API_ORIGIN);
afterEach(() => resetCommentsPath());

function answer(status: number, body: Record<string, unknown> = {}) {
  const seen: URL[] = [];
  server.use(
    http.get(`${REST_BASE}/me/comments/`, ({ request }) => {
      seen.push(new URL(request.url));
      return HttpResponse.json(body, { status });
    }),
  );
  return seen;
}

describe('latest unanswered comments', () => {
  test('asks for the unanswered ones with the limit and reads the page', async () => {
    const seen = answer(200, { results: [{ id: 1 }], next: 'c2' });
    await expect(fetchLatestComments(3)).resolves.toEqual({ results: [{ id: 1 }], next: 'c2' });
    expect(seen[0].searchParams.get('unanswered')).toBe('1');
    expect(seen[0].searchParams.get('limit')).toBe('3');
  });

  test('after one 404 the path is not asked again this page life; other failures are', async () => {
    const seen = answer(404);
    await expect(fetchLatestComments(3)).rejects.toSatisfy((e) => statusOf(e) === 404);
    const again = await fetchLatestComments(3).catch((e: unknown) => e);
    expect(again).toBeInstanceOf(CommentsPathMissingError);
    expect(statusOf(again)).toBe(404);
    expect(seen).toHaveLength(1);

    resetCommentsPath();
    const busy = answer(503);
    await expect(fetchLatestComments(3)).rejects.toSatisfy((e) => statusOf(e) === 503);
    await expect(fetchLatestComments(3)).rejects.toSatisfy((e) => statusOf(e) === 503);
    expect(busy).toHaveLength(2);
  });
});
