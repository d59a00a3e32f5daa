// The fixture API as a pure request -> answer function, shared by the loopback HTTP
// server (browser tests) and the msw adapter (unit tests). Tests script statuses,
// delays and held (out-of-order) answers, and read back every request received.
import { randomUUID } from 'node:crypto';
import { createModel } from './model.mjs';
export { SEED_KEY } from './model.mjs';
import { createRouter, pathMatcher } from './router.mjs';
import registerAccounts from './routes/accounts.mjs';
import registerAccount from './routes/account.mjs';
import registerCompany from './routes/company.mjs';
import registerArt from './routes/art.mjs';
import registerActivity, { registerExperiments } from './routes/activity.mjs';
import registerErrors from './routes/errors.mjs';
import registerAuth from './routes/auth.mjs';
import registerCode from './routes/code.mjs';
import registerLaunchPromo from './routes/launchPromo.mjs';
import registerNumbers from './routes/numbers.mjs';
import registerEvents from './routes/events.mjs';
import registerDesktop from './routes/desktop.mjs';
import registerGames from './routes/games.mjs';
import registerStudio from './routes/studio.mjs';
import registerUsers from './routes/users.mjs';
import registerPlay from './routes/play.mjs';
import registerGameChat from './routes/gameChat.mjs';
import registerSocial from './routes/social.mjs';
import registerServices from './routes/services.mjs';
import registerGameSettings from './routes/gameSettings.mjs';
import registerMyGames from './routes/myGames.mjs';
import registerPlans from './routes/plans.mjs';
import registerOnboarding from './routes/onboarding.mjs';
import registerUploads from './routes/uploads.mjs';
import registerTimeline, { registerTurnFeedback } from './routes/timeline.mjs';

/** Route modules; a new family is one file in routes/ added here. */
export const ROUTE_MODULES = [
  registerAuth,
  registerAccounts,
  registerAccount,
  registerCompany,
  registerUsers,
  // Before the games: "/games/my-assets/" is not a game id.
  registerUploads,
  // Before the games: "/games/live-assets/" is not a game id.
  registerArt,
  registerGames,
  registerStudio,
  registerEvents,
  registerDesktop,
  registerPlay,
  registerGameChat,
  registerSocial,
  registerServices,
  registerGameSettings,
  registerActivity,
  registerExperiments,
  registerErrors,
  registerMyGames,
  registerPlans,
  registerOnboarding,
  registerTimeline,
  registerTurnFeedback,
  registerCode,
  registerLaunchPromo,
  registerNumbers,
];

/** Bodies of the canned failures, by status. */
export const PRESETS = {
  400: { detail: 'Bad request.' },
  401: { detail: 'Invalid token.' },
  403: { detail: 'You do not have permission to perform this action.' },
  404: { detail: 'Not found.' },
  409: { error: 'conflict', detail: 'This was changed by someone else. Reload and try again.' },
  429: { detail: 'Request was throttled. Expected available in 30 seconds.' },
  500: { error: 'server_error' },
  503: { error: 'no healthy workers available' },
};

export const HTML_502 =
  '<html>\n<head><title>502 Bad Gateway</title></head>\n<body>\n<center><h1>502 Bad Gateway</h1></center>\n</body>\n</html>\n';

export class FixtureAnswer {
  constructor(status, body, headers = {}) {
    this.status = status;
    this.body = body;
    this.headers = headers;
  }
}

export const json = (status, body, headers) => new FixtureAnswer(status, body, headers);
/** Throw from a handler to answer at once (e.g. fail(401)). */
export const fail = (status, body) => {
  throw json(status, body ?? PRESETS[status] ?? { detail: `HTTP ${status}` });
};

function tokenOf(headers) {
  const m = /^Token\s+(\S+)$/.exec(headers.authorization ?? '');
  return m ? m[1] : null;
}

export function createFixture(options = {}) {
  const model = options.model ?? createModel();
  const router = createRouter();
  const log = [];
  let scripts = [];
  const held = [];
  let seq = 0;

  const api = {
    model,
    log,
    /** Registers an endpoint: add('GET', '/api/things/:id/', (ctx) => json(200, {...})). */
    add: (method, pattern, handler) => router.add(method, pattern, handler),
    /**
     * Scripts the next answers of matching requests. Fields: method ("*" default),
     * path (pattern with ":name" and "*", or "re:<regex>"), status, body, headers,
     * html (answer an HTML page without x-request-id), times (default 1; 0 = always),
     * delayMs, hold (answer only when released). Returns the script's id.
     */
    script(spec) {
      const id = spec.id ?? `s${++seq}`;
      scripts.push({
        id,
        method: (spec.method ?? '*').toUpperCase(),
        matches: pathMatcher(spec.path),
        status: spec.status,
        body: spec.body,
        headers: spec.headers ?? {},
        html: spec.html ?? (spec.status === 502 && spec.body === undefined),
        left: spec.times === 0 ? Infinity : (spec.times ?? 1),
        delayMs: spec.delayMs ?? 0,
        hold: spec.hold ?? false,
      });
      return id;
    },
    /** Releases held answers: all, or those whose request ids are given, in that order. */
    release(ids) {
      const order = ids ?? held.map((h) => h.requestId);
      for (const requestId of order) {
        const i = held.findIndex((h) => h.requestId === requestId);
        if (i >= 0) held.splice(i, 1)[0].resume();
      }
      return order.length;
    },
    heldRequests: () => held.map((h) => h.requestId),
    reset() {
      model.reset();
      scripts = [];
      log.length = 0;
      api.release();
    },
    /** Requests received so far, optionally filtered by method and path pattern. */
    requests(filter = {}) {
      const matches = pathMatcher(filter.path);
      return log.filter((r) => (!filter.method || r.method === filter.method.toUpperCase()) && matches(r.path));
    },
    /**
     * Answers one request: {method, url (path + query), headers (lower-case), body}.
     * Gives {status, headers, body} with body a string.
     */
    async handle(request) {
      const url = new URL(request.url, 'http://fixture.invalid');
      const method = request.method.toUpperCase();
      const entry = {
        id: `r${log.length + 1}`,
        method,
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        headers: request.headers,
        body: parseBody(request.body, request.headers['content-type']),
        status: 0,
      };
      log.push(entry);
      const requestId = randomUUID();
      let answer;
      const script = scripts.find((s) => s.left > 0 && (s.method === '*' || s.method === method) && s.matches(url.pathname));
      if (script) {
        script.left--;
        if (script.delayMs) await sleep(script.delayMs);
        if (script.hold) await new Promise((resume) => held.push({ requestId: entry.id, resume }));
        if (script.status === undefined) answer = await route(entry);
        else if (script.html) answer = new FixtureAnswer(script.status, HTML_502, { 'content-type': 'text/html', ...script.headers });
        else answer = json(script.status, script.body ?? PRESETS[script.status] ?? {}, script.headers);
      } else {
        answer = await route(entry);
      }
      entry.status = answer.status;
      return finish(answer, requestId);
    },
  };

  async function route(entry) {
    const found = router.match(entry.method, entry.path);
    if (!found) return json(404, PRESETS[404]);
    if (found.methodNotAllowed) return json(405, { detail: `Method "${entry.method}" not allowed.` });
    const key = tokenOf(entry.headers);
    const ctx = {
      ...entry,
      params: found.params,
      model,
      key,
      user: key ? model.userByKey(key) : null,
      requireUser() {
        if (!ctx.user) fail(401, key ? PRESETS[401] : { detail: 'Authentication credentials were not provided.' });
        return ctx.user;
      },
    };
    try {
      const answer = await found.route.handler(ctx);
      return answer instanceof FixtureAnswer ? answer : json(200, answer ?? null);
    } catch (thrown) {
      if (thrown instanceof FixtureAnswer) return thrown;
      return json(500, { error: 'server_error', detail: String(thrown?.message ?? thrown) });
    }
  }

  for (const register of ROUTE_MODULES) register(api);
  for (const register of options.routes ?? []) register(api);
  return api;
}

function finish(answer, requestId) {
  const headers = { ...answer.headers };
  const isHtml = typeof answer.body === 'string' && /text\/html/.test(headers['content-type'] ?? '');
  // Our API names every answer; pages from a proxy in front of it do not.
  if (!isHtml && !('x-request-id' in headers)) headers['x-request-id'] = requestId;
  if (answer.status === 204 || answer.body === undefined) return { status: answer.status, headers, body: '' };
  if (typeof answer.body === 'string') {
    headers['content-type'] ??= 'text/plain; charset=utf-8';
    // A streamed answer (server-sent events) also names its pieces for the HTTP server.
    const stream = Array.isArray(answer.chunks) ? { chunks: answer.chunks, chunkDelayMs: answer.chunkDelayMs ?? 0 } : {};
    return { status: answer.status, headers, body: answer.body, ...stream };
  }
  headers['content-type'] ??= 'application/json';
  return { status: answer.status, headers, body: JSON.stringify(answer.body) };
}

function parseBody(body, contentType = '') {
  if (body === undefined || body === null || body === '') return null;
  const text = typeof body === 'string' ? body : Buffer.from(body).toString('utf8');
  if (/json/.test(contentType)) {
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  }
  return text;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
