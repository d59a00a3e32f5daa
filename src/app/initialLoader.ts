// The entry page's first-paint loader: lifted above everything while the application
// starts, removed at the first layout of any page (or after 10 s at the latest).
export const INITIAL_LOADER_LIMIT_MS = 10000;

export function removeInitialLoader(): void {
  document.getElementById('initial-loader')?.remove();
  document.documentElement.removeAttribute('data-signed-in-boot');
}

export function liftInitialLoader(): void {
  const loader = document.getElementById('initial-loader');
  if (!loader) return;
  loader.style.zIndex = '2147483647';
  document.body.appendChild(loader);
  setTimeout(removeInitialLoader, INITIAL_LOADER_LIMIT_MS);
}
