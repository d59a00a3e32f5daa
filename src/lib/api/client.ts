// The one HTTP client of the web interface. It adds the sign-in key and the identity
// headers (to the API origin only), logs, reports server failures and tells the
// session when the current key was refused.
import axios, { AxiosError, AxiosHeaders, type AxiosInstance, type AxiosRequestConfig, type InternalAxiosRequestConfig } from 'axios';
import { API_ORIGIN, REST_BASE } from '../config/buildSettings';
import { TRACE_PROPAGATION_TARGETS } from '../errorReporting/trace';
import { localStore, type SafeStorage } from '../storage/safeStorage';
import { StorageKey } from '../storage/storageKeys';
import { notFoundError } from './errors';
import { identityHeaders } from './identityHeaders';
import { isForeignHtml, normaliseReportPath, reportApiMessage } from './reporting';

declare module 'axios' {
  interface AxiosRequestConfig {
    /** A 404 is expected: do not log it. */
    quiet404?: boolean;
    /** A 503 is expected (busy retries): do not report it. */
    quiet503?: boolean;
  }
}

export interface InAppAuth {
  scheme: string;
  token: string;
}

export interface Logger {
  log(...args: unknown[]): void;
  warn(...args: unknown[]): void;
  error(...args: unknown[]): void;
}

export interface ApiClientOptions {
  baseURL?: string;
  apiOrigin?: string;
  storage?: SafeStorage;
  logger?: Logger;
  cookies?: () => string;
  pixelOff?: () => unknown;
  /** Origins besides the API's whose writes carry the trace headers (never the key). */
  traceTargets?: readonly string[];
}

export interface ApiClient {
  readonly http: AxiosInstance;
  get<T = unknown>(path: string, config?: AxiosRequestConfig): Promise<T>;
  delete<T = unknown>(path: string, config?: AxiosRequestConfig): Promise<T>;
  post<T = unknown>(path: string, body?: unknown, config?: AxiosRequestConfig): Promise<T>;
  put<T = unknown>(path: string, body?: unknown, config?: AxiosRequestConfig): Promise<T>;
  patch<T = unknown>(path: string, body?: unknown, config?: AxiosRequestConfig): Promise<T>;
  /** A GET whose 404 is expected; a path that answered 404 fails at once afterwards. */
  optionalGet<T = unknown>(path: string, config?: AxiosRequestConfig): Promise<T>;
  /** The Authorization value a request sent now would carry. */
  authorization(): string | null;
  setRefusalHandler(handler: ((authorization: string) => void) | null): void;
  setInAppAuth(provider: (() => InAppAuth | null) | null): void;
  setTraceHeaders(provider: (() => Record<string, string>) | null): void;
}

const SENT_AUTH = Symbol('sentAuthorization');

// Invite and share tokens are keys to a company: the console shows their place, not them.
const PATH_TOKENS = /(\/(?:invites|share)\/)(?![0-9]+\/)[^/?#]+/g;

/** A request address as the console may show it. */
export function withoutPathTokens(url: string): string {
  return url.replace(PATH_TOKENS, '$1:token');
}
type TaggedConfig = InternalAxiosRequestConfig & { [SENT_AUTH]?: string | null };

function absoluteUrl(config: AxiosRequestConfig, base: string): URL | null {
  const url = config.url ?? '';
  const isAbsolute = /^([a-z][a-z0-9+.-]*:)?\/\//i.test(url);
  const joined = isAbsolute ? url : `${(config.baseURL ?? base).replace(/\/+$/, '')}/${url.replace(/^\/+/, '')}`;
  try {
    return new URL(joined, typeof location === 'undefined' ? undefined : location.href);
  } catch {
    return null;
  }
}

export function createApiClient(options: ApiClientOptions = {}): ApiClient {
  const baseURL = options.baseURL ?? REST_BASE;
  const apiOrigin = new URL(options.apiOrigin ?? API_ORIGIN).origin;
  const storage = options.storage ?? localStore;
  const logger = options.logger ?? console;
  const cookies = options.cookies ?? (() => (typeof document === 'undefined' ? '' : document.cookie));
  const pixelOff =
    options.pixelOff ??
    (() => (typeof window === 'undefined' ? undefined : (window as { __KORVEL_PIXEL_OFF?: unknown }).__KORVEL_PIXEL_OFF));

  let refusalHandler: ((authorization: string) => void) | null = null;
  let inAppAuth: (() => InAppAuth | null) | null = null;
  let traceHeaders: (() => Record<string, string>) | null = null;
  const notServed = new Set<string>();
  const traceTargets = options.traceTargets ?? TRACE_PROPAGATION_TARGETS;

  const authorization = (): string | null => {
    const host = inAppAuth?.();
    if (host && host.token) return `${host.scheme} ${host.token}`;
    const key = storage.get(StorageKey.authToken);
    return key ? `Token ${key}` : null;
  };

  const http = axios.create({ baseURL, headers: { 'Content-Type': 'application/json' } });

  http.interceptors.request.use((config: TaggedConfig) => {
    const headers = AxiosHeaders.from(config.headers);
    const method = (config.method ?? 'get').toUpperCase();
    const target = absoluteUrl(config, baseURL);
    // The sign-in key and identity go to our API only, never to content hosts or
    // storage buckets that a URL from the server might name.
    const toApi = target !== null && target.origin === apiOrigin;
    const auth = toApi ? authorization() : null;
    logger.log('API Request:', method, withoutPathTokens(target?.href ?? config.url ?? ''), 'Token:', auth ? 'present' : 'missing');
    if (auth) headers.set('Authorization', auth);
    if (toApi && !((method === 'GET' || method === 'HEAD') && !auth)) {
      for (const [name, value] of Object.entries(identityHeaders({ storage, cookies, pixelOff }))) headers.set(name, value);
    }
    const traced = toApi || (target !== null && traceTargets.includes(target.origin));
    if (traced && traceHeaders && !['GET', 'HEAD', 'OPTIONS'].includes(method)) {
      try {
        for (const [name, value] of Object.entries(traceHeaders())) headers.set(name, value);
      } catch {
        // tracing is best effort
      }
    }
    // The JSON default would make axios flatten form data into JSON and lose the files;
    // uploads go as multipart with the boundary the browser writes.
    if (typeof FormData !== 'undefined' && config.data instanceof FormData) headers.delete('Content-Type');
    config.headers = headers;
    config[SENT_AUTH] = auth;
    return config;
  });

  http.interceptors.response.use(undefined, (raw: unknown) => {
    let error = raw as AxiosError;
    if (!(error instanceof AxiosError)) return Promise.reject(raw);
    if (error.response && error.response.status === 0) {
      error = new AxiosError('Network Error', AxiosError.ERR_NETWORK, error.config, error.request);
    }
    const config = error.config as TaggedConfig | undefined;
    const response = error.response;
    if (response) {
      const status = response.status;
      const method = (config?.method ?? 'get').toUpperCase();
      if (!(status === 404 && config?.quiet404)) logger.error('API Error:', status, response.data);
      if (status >= 500 && !(status === 503 && config?.quiet503)) reportServerFailure(error, method);
      const sent = config?.[SENT_AUTH] ?? null;
      if (status === 401 && sent && sent === authorization()) refusalHandler?.(sent);
      if ((status === 401 || status === 403) && storage.get(StorageKey.authToken)) {
        logger.warn('Authentication error - token may be invalid');
      }
    }
    return Promise.reject(error);
  });

  const body = <T>(p: Promise<{ data: T }>) => p.then((r) => r.data);

  return {
    http,
    get: (path, config) => body(http.get(path, config)),
    delete: (path, config) => body(http.delete(path, config)),
    post: (path, data, config) => body(http.post(path, data, config)),
    put: (path, data, config) => body(http.put(path, data, config)),
    patch: (path, data, config) => body(http.patch(path, data, config)),
    optionalGet: async (path, config) => {
      if (notServed.has(path)) throw notFoundError(`404 ${path} (not served)`, 'ERR_NOT_SERVED');
      try {
        return (await http.get(path, { ...config, quiet404: true })).data;
      } catch (error) {
        if (error instanceof AxiosError && error.response?.status === 404) notServed.add(path);
        throw error;
      }
    },
    authorization,
    setRefusalHandler: (handler) => {
      refusalHandler = handler;
    },
    setInAppAuth: (provider) => {
      inAppAuth = provider;
    },
    setTraceHeaders: (provider) => {
      traceHeaders = provider;
    },
  };
}

function reportServerFailure(error: AxiosError, method: string): void {
  const response = error.response!;
  const status = String(response.status);
  const path = normaliseReportPath(error.config?.url ?? '');
  const header = (name: string) => {
    const v = AxiosHeaders.from(response.headers as AxiosHeaders).get(name);
    return v == null ? undefined : String(v);
  };
  if (isForeignHtml(response.data, header)) {
    reportApiMessage(`API ${status} from the network, not our servers`, {
      level: 'warning',
      tags: { component: 'api_5xx', api_origin: 'foreign', api_status: status, api_path: path },
      fingerprint: ['api-5xx-foreign'],
    });
    return;
  }
  const data = (typeof response.data === 'object' && response.data !== null ? response.data : {}) as Record<string, unknown>;
  reportApiMessage(`API ${status} ${method} ${path}`, {
    level: 'error',
    tags: {
      component: 'api_5xx',
      api_status: status,
      api_path: path,
      backend_ref: typeof data.ref === 'string' ? data.ref : (header('x-request-id') ?? ''),
      error_code: typeof data.error === 'string' ? data.error : '',
    },
    fingerprint: ['api-5xx', path, status],
  });
}

/** The client every page uses. */
export const api = createApiClient();
