// The start of the page: the boot steps, then the React root. The module that holds
// React's renderer, the router and the providers is loaded in parallel with the boot
// preload, so its download and compilation overlap the session check and the language
// files instead of delaying them.
import { forceReload, importWithRetry, isChunkLoadError, type ReloadDeps } from '../lib/chunkReload';
import { APP_ERROR_TITLE, appErrorText, CHUNK_ERROR_TEXT, RELOAD_LABEL } from './fallbackTexts';
import { removeInitialLoader } from './initialLoader';

export type MountApp = (container: HTMLElement) => void;

export interface StartDeps {
  boot: () => Promise<void>;
  loadRoot: () => Promise<{ default?: MountApp }>;
  container: HTMLElement;
  /** Retry spacing and reload hooks (tests). */
  retry?: { gapMs?: number; deps?: ReloadDeps };
}

export async function startApp({ boot, loadRoot, container, retry }: StartDeps): Promise<void> {
  const booted = boot();
  // Retried like a page module; a stale deployment reloads once (the promise then
  // never settles) and a second failure is shown below.
  const root = importWithRetry(loadRoot, retry);
  root.then(() => performance.mark('korvel:app-code-ready')).catch(() => {});
  await booted.catch((error: unknown) => console.error('[app] boot failed', error));
  let mount: MountApp;
  try {
    mount = (await root).default;
  } catch (error) {
    showStartFailure(container, error);
    return;
  }
  mount(container);
  performance.mark('korvel:mounted');
}

/** Without the application module there is no React: the message is plain DOM. */
export function showStartFailure(container: HTMLElement, error: unknown): void {
  const chunk = isChunkLoadError(error);
  console.error(chunk ? '[app] stale-deploy-chunk fallback' : '[app] start failed', error);
  removeInitialLoader();
  const doc = container.ownerDocument;
  const main = doc.createElement('main');
  main.setAttribute('role', 'alert');
  main.className = 'flex min-h-screen flex-col items-center justify-center gap-3 p-6 text-center';
  if (!chunk) {
    const title = doc.createElement('h1');
    title.className = 'text-2xl font-semibold';
    title.textContent = APP_ERROR_TITLE;
    main.append(title);
  }
  const text = doc.createElement('p');
  text.textContent = chunk ? CHUNK_ERROR_TEXT : appErrorText();
  const button = doc.createElement('button');
  button.type = 'button';
  button.className = 'underline';
  button.textContent = RELOAD_LABEL;
  button.addEventListener('click', () => (chunk ? forceReload() : doc.defaultView?.location.reload()));
  main.append(text, button);
  container.replaceChildren(main);
}
