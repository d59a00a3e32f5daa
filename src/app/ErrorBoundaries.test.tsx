// The crash screen says a report went out only when one can: a build with a project
// address reports the crash (also one from before the reporter started); a build
// without one sends nothing and says so.
import { render, screen } from '@testing-library/react';
import { createReporter, type SentReport } from '../lib/errorReporting/reporter';
import { parseDsn } from '../lib/errorReporting/dsn';
import * as reporting from '../lib/errorReporting';
import { AppErrorBoundary } from './ErrorBoundaries';
import { CRASH_TEXTS } from './fallbackTexts';

function Boom(): never {
  throw new Error('render broke');
}

afterEach(() => {
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

test.each([
  ['a project address', 'https://0123456789abcdef0123456789abcdef@errors.korvel.example/7', CRASH_TEXTS['crash.notified'], 1],
  ['no project address', '', CRASH_TEXTS['crash.notSent'], 0],
  ['an address that is not one', 'https://errors.korvel.example/7', CRASH_TEXTS['crash.notSent'], 0],
  ['a plain-http address off the loopback', 'http://0123456789abcdef0123456789abcdef@errors.example/7', CRASH_TEXTS['crash.notSent'], 0],
])('a build with %s: the crash screen and what is sent', (_what, dsn, text, sentCount) => {
  vi.stubEnv('VITE_KORVEL_ERROR_DSN', dsn);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const reporter = createReporter();
  vi.spyOn(reporting, 'reportError').mockImplementation((error, options) => reporter.report(error, options));
  render(
    <AppErrorBoundary>
      <Boom />
    </AppErrorBoundary>,
  );
  expect(screen.getByRole('alert').textContent).toContain(text);
  expect(screen.getByRole('alert').textContent).toContain(CRASH_TEXTS['crash.title']);

  const sent: SentReport[] = [];
  reporter.start({
    endpoint: parseDsn(dsn),
    environment: 'production',
    release: 'web@test',
    tags: {},
    forcedReloadAt: () => 0,
    send: async (_endpoint, report) => void sent.push(report),
  });
  const crash = sent.filter((e) => e.message === 'render broke');
  expect(crash).toHaveLength(sentCount);
  if (sentCount) expect(crash[0].extra.componentStack).toContain('Boom');
});
