// The application-wide error boundary and the one around each page that turns a failed
// page module into a reload (once) or a clear message.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Button } from '../components/kit/Button';
import { forceReload, forcedReloadAllowed, isChunkLoadError } from '../lib/chunkReload';
import { useTexts } from '../lib/i18n/useTexts';
import { CRASH_TEXTS, crashBodyKey, type CrashTextKey } from './fallbackTexts';
import { removeInitialLoader } from './initialLoader';
import { reportError } from '../lib/errorReporting';

export { CHUNK_ERROR_TEXT } from './fallbackTexts';
export { removeInitialLoader } from './initialLoader';

interface State {
  error: unknown;
}

export class AppErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };
  static getDerivedStateFromError(error: unknown): State {
    return { error };
  }
  componentDidCatch(error: unknown, info: ErrorInfo): void {
    removeInitialLoader();
    console.error('[app] uncaught error', error, info.componentStack);
    reportError(error, { extra: { componentStack: info.componentStack ?? '' } });
  }
  render() {
    if (this.state.error === null) return this.props.children;
    return <CrashScreen />;
  }
}

// Without suspense: a crash may come while the page's language files still load, and
// the English text then shows at once.
const useCrashTexts = () => useTexts<CrashTextKey>('common', CRASH_TEXTS, { suspense: false });

function CrashScreen() {
  const t = useCrashTexts();
  return (
    <main role="alert" className="flex min-h-screen flex-col items-center justify-center gap-3 bg-page p-6 text-center text-fg">
      <h1 className="text-2xl font-semibold">{t('crash.title')}</h1>
      <p>{t(crashBodyKey())}</p>
      <Button variant="primary" onClick={() => window.location.reload()}>
        {t('crash.reload')}
      </Button>
    </main>
  );
}

function ChunkFailure() {
  const t = useCrashTexts();
  return (
    <main role="alert" className="flex min-h-screen flex-col items-center justify-center gap-3 bg-page p-6 text-center text-fg">
      <p>{t('crash.chunk')}</p>
      <Button variant="primary" onClick={() => forceReload()}>
        {t('crash.reload')}
      </Button>
    </main>
  );
}

interface ChunkState extends State {
  resetKey?: string;
}

/**
 * A failed page module shows its message until the address changes (`resetKey`); the
 * pages below stay mounted across navigations, so the shell around them does too.
 */
export class ChunkErrorBoundary extends Component<{ children: ReactNode; resetKey?: string }, ChunkState> {
  state: ChunkState = { error: null, resetKey: this.props.resetKey };
  static getDerivedStateFromError(error: unknown): Partial<ChunkState> {
    return { error };
  }
  static getDerivedStateFromProps(props: { resetKey?: string }, state: ChunkState): Partial<ChunkState> | null {
    if (props.resetKey === state.resetKey) return null;
    return { error: null, resetKey: props.resetKey };
  }
  componentDidCatch(error: unknown): void {
    removeInitialLoader();
    if (!isChunkLoadError(error)) return;
    const reload = forcedReloadAllowed();
    console.warn('[app] stale-deploy-chunk', reload ? 'reload' : 'fallback', error);
    reportError(error, {
      level: reload ? 'warning' : 'error',
      fingerprint: ['stale-deploy-chunk'],
      tags: { stale_chunk: reload ? 'reload' : 'fallback' },
    });
    if (reload) forceReload();
  }
  render() {
    const { error } = this.state;
    if (error === null) return this.props.children;
    if (!isChunkLoadError(error)) throw error;
    return <ChunkFailure />;
  }
}
