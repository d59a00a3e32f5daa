// Native log lines (errors, warnings, information) echoed to the page's console, so
// one console shows both sides of the program.
import { isDesktop } from './desktopShell';

interface LogLine {
  level?: string;
  message?: string;
  target?: string;
}

let subscribed = false;

export function printNativeLine(line: LogLine): void {
  const level = line.level === 'error' ? 'error' : line.level === 'warn' ? 'warn' : 'info';
  const text = `[native:${level}] ${line.message ?? ''}${line.target ? ` (${line.target})` : ''}`;
  console[level](text);
}

export async function subscribeNativeLog(): Promise<void> {
  if (!isDesktop() || subscribed) return;
  subscribed = true;
  try {
    const { listen } = await import('./nativeBridge');
    await listen<LogLine>('korvel://log', (e) => printNativeLine(e.payload ?? {}));
    console.info('[desktop] native log stream subscribed');
  } catch (error) {
    console.warn('[desktop] native log stream unavailable', error);
  }
}
