// The editor's modules, fetched once. Opening a file starts them at once, so that the
// editor downloads and compiles while the file itself is being read, instead of after.
let pane: Promise<typeof import('./MonacoPane')> | null = null;
let host: Promise<typeof import('./EditorHost')> | null = null;

/** A failed load is forgotten, so the next open tries again. */
function once<T>(load: () => Promise<T>, forget: () => void): Promise<T> {
  return load().catch((error: unknown) => {
    forget();
    throw error;
  });
}

export const loadMonacoPane = () => (pane ??= once(() => import('./MonacoPane'), () => (pane = null)));
export const loadEditorHost = () => (host ??= once(() => import('./EditorHost'), () => (host = null)));

/** Starts loading what showing `path` as text will need. */
export function preloadEditorFor(isText: boolean): void {
  void loadMonacoPane().catch(() => {});
  if (isText) void loadEditorHost().catch(() => {});
}
