// Where the API client sends its failure reports. The error-reporting service plugs in
// with setApiReporter; until then reports go nowhere (the console lines remain).
export interface ApiReport {
  level: 'warning' | 'error';
  tags: Record<string, string>;
  fingerprint: string[];
  extra?: Record<string, unknown>;
}

export type ApiReporter = (message: string, report: ApiReport) => void;

let reporter: ApiReporter = () => {};

export function setApiReporter(next: ApiReporter | null): void {
  reporter = next ?? (() => {});
}

export function reportApiMessage(message: string, report: ApiReport): void {
  try {
    reporter(message, report);
  } catch {
    // reporting must never turn one failure into two
  }
}

const UUID = /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/gi;

/** Path form used to group reports: no query, ":uuid" and ":id" for variable parts. */
export function normaliseReportPath(url: string): string {
  let path = url.split(/[?#]/)[0];
  const absolute = /^[a-z][a-z0-9+.-]*:\/\/[^/]*/i.exec(path);
  if (absolute) path = path.slice(absolute[0].length) || '/';
  return path
    .replace(UUID, ':uuid')
    .split('/')
    .map((part) => (/^[0-9]+$/.test(part) ? ':id' : part))
    .join('/');
}

/** True for an error page from a proxy or load balancer rather than our API. */
export function isForeignHtml(body: unknown, header: (name: string) => string | undefined): boolean {
  if (typeof body !== 'string') return false;
  if (!/<html[\s>]/i.test(body)) return false;
  if (/cloudflare/i.test(body)) return false;
  return !header('x-request-id') && !header('cf-ray');
}
