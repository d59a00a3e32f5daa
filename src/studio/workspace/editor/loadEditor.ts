// The editor's modules, fetched once. The workspace starts them when it is shown and
// the page has gone idle, and opening a file starts them at the latest, so the editor
// downloads and compiles while the tree loads and the file is read, instead of after.
let pane: Promise<typeof import('./MonacoPane')> | null = null;
let host: Promise<typeof import('./EditorHost')> | null = null;

/** A failed load is forgotten, so the next open tries again. */
function once<T>(load: () => Promise<T>, forget: () => void): Promise<T> {
  return load().catch((error: unknown) => {
    forget();
    throw error;
  });
}

export const loadMonacoPane = () =>
  (pane ??= once(
    () => import('./MonacoPane'),
    () => (pane = null),
  ));
export const loadEditorHost = () =>
  (host ??= once(
    () => import('./EditorHost'),
    () => (host = null),
  ));

/** Starts loading what showing `path` as text will need. */
export function preloadEditorFor(isText: boolean): void {
  void loadMonacoPane().catch(() => {});
  // Once loaded, the editor's services and languages are set up in a task of their own,
  // so the first file's mount does not pay for them.
  if (isText)
    void loadEditorHost().then(
      (module) => setTimeout(module.prepareEditor, 0),
      () => {},
    );
}

/** Starts loading the editor once the page is idle (the code tab has just been shown); returns the cancel. */
export function preloadEditorWhenIdle(): () => void {
  const start = () => preloadEditorFor(true);
  if (typeof window.requestIdleCallback === 'function') {
    const id = window.requestIdleCallback(start, { timeout: 1000 });
    return () => window.cancelIdleCallback(id);
  }
  const timer = window.setTimeout(start, 100);
  return () => window.clearTimeout(timer);
}
