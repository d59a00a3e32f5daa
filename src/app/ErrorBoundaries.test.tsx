// The crash screen says "We've been notified": the crash must reach the error reporter,
// also when it happens before the reporter has started.
import { render, screen } from '@testing-library/react';
import { reporter } from '../lib/errorReporting';
import { AppErrorBoundary } from './ErrorBoundaries';
import { APP_ERROR_TEXT } from './fallbackTexts';

function Boom(): never {
  throw new Error('render broke');
}

test('a crash shows the crash screen and its report is sent once the reporter starts', () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  render(
    <AppErrorBoundary>
      <Boom />
    </AppErrorBoundary>,
  );
  expect(screen.getByRole('alert').textContent).toContain(APP_ERROR_TEXT);
  expect(APP_ERROR_TEXT).toContain("We've been notified");

  const sent: { message: string; extra: { componentStack?: string } }[] = [];
  reporter.start({
    endpoint: { url: 'http://127.0.0.1:1/api/7/error-reports/', key: 'k' },
    environment: 'production',
    release: 'web@test',
    tags: {},
    forcedReloadAt: () => 0,
    send: async (_endpoint, body) => {
      sent.push(body as (typeof sent)[number]);
    },
  });
  const crash = sent.filter((e) => e.message === 'render broke');
  expect(crash).toHaveLength(1);
  expect(crash[0].extra.componentStack).toContain('Boom');
});
