// The application-wide error boundary and the one around each page that turns a failed
// page module into a reload (once) or a clear message.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { forceReload, forcedReloadAllowed, isChunkLoadError } from './chunkReload';

export function removeInitialLoader(): void {
  document.getElementById('initial-loader')?.remove();
  document.documentElement.removeAttribute('data-signed-in-boot');
}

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
  }
  render() {
    if (this.state.error === null) return this.props.children;
    return (
      <main role="alert" className="flex min-h-screen flex-col items-center justify-center gap-3 p-6 text-center">
        <h1 className="text-2xl font-semibold">Something went wrong.</h1>
        <p>
          We've been notified. Please reload the app — if it keeps happening, let us know on Discord and include the time it
          crashed.
        </p>
        <button type="button" className="underline" onClick={() => window.location.reload()}>
          Reload
        </button>
      </main>
    );
  }
}

export const CHUNK_ERROR_TEXT = "Couldn't finish loading this page — a new version was just released.";

export class ChunkErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };
  static getDerivedStateFromError(error: unknown): State {
    return { error };
  }
  componentDidCatch(error: unknown): void {
    removeInitialLoader();
    if (!isChunkLoadError(error)) return;
    const reload = forcedReloadAllowed();
    console.warn('[app] stale-deploy-chunk', reload ? 'reload' : 'fallback', error);
    if (reload) forceReload();
  }
  render() {
    const { error } = this.state;
    if (error === null) return this.props.children;
    if (!isChunkLoadError(error)) throw error;
    return (
      <main role="alert" className="flex min-h-screen flex-col items-center justify-center gap-3 p-6 text-center">
        <p>{CHUNK_ERROR_TEXT}</p>
        <button type="button" className="underline" onClick={() => forceReload()}>
          Reload
        </button>
      </main>
    );
  }
}
