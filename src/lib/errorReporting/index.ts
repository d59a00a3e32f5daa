// The page's one reporter, its global listeners and its late start.
import { api } from '../api/client';
import { setApiReporter } from '../api/reporting';
import { BUILD_COMMIT, BUILD_ENVIRONMENT } from '../config/buildSettings';
import { isDesktop } from '../desktop/desktopShell';
import { sessionStore, StorageKey } from '../storage';
import { parseDsn } from './dsn';
import { createReporter, type Reporter, type ReportOptions, type ReportUser } from './reporter';

export const reporter = createReporter();
export const reportError = (error: unknown, options?: ReportOptions) => reporter.report(error, options);
export const setReportUser = (user: ReportUser | null) => reporter.setUser(user);
export const addBreadcrumb: Reporter['addBreadcrumb'] = (crumb) => reporter.addBreadcrumb(crumb);
export const recentErrors = () => reporter.recentErrors();
export type { ReportOptions, ReportUser } from './reporter';
export type { Breadcrumb } from './beforeSend';

/** Errors of the page's own scripts and every unhandled rejection are reported. */
export function installGlobalListeners(win: Window = window): void {
  win.addEventListener('error', (e: ErrorEvent) => {
    let own = false;
    try {
      own =
        new URL(e.filename, win.location.href).origin === win.location.origin &&
        new URL(e.filename, win.location.href).pathname.startsWith('/assets/');
    } catch {
      own = false;
    }
    if (own) reporter.report(e.error ?? e.message);
  });
  win.addEventListener('unhandledrejection', (e: PromiseRejectionEvent) => reporter.report(e.reason));
  api.setTraceHeaders(() => reporter.traceHeaders());
  setApiReporter((message, report) =>
    reporter.report(new Error(message), { level: report.level, tags: report.tags, fingerprint: report.fingerprint, extra: report.extra }),
  );
}

export function startErrorReporting(): void {
  reporter.start({
    endpoint: parseDsn(import.meta.env.VITE_KORVEL_ERROR_DSN as string | undefined),
    environment: BUILD_ENVIRONMENT,
    release: `web@${BUILD_COMMIT}`,
    tags: { platform: isDesktop() ? 'desktop' : 'web', ui_build: 'redesign', backend_env: 'production' },
    forcedReloadAt: () => Number(sessionStore.get(StorageKey.chunkReloadAt) ?? 0) || 0,
  });
}
