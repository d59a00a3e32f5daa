// Work that waits until the page has settled: after the load event and a delay, or as
// soon as the page is hidden when asked, and at the latest after 30 s.
export function runDeferred(fn: () => void, delayMs: number, options: { whenHidden?: boolean } = {}, win: Window = window): () => void {
  let done = false;
  const timers: ReturnType<typeof setTimeout>[] = [];
  const run = () => {
    if (done) return;
    done = true;
    cleanup();
    fn();
  };
  const onHidden = () => {
    if (win.document.visibilityState === 'hidden') run();
  };
  const onLoad = () => timers.push(setTimeout(run, delayMs));
  const cleanup = () => {
    timers.forEach(clearTimeout);
    win.removeEventListener('load', onLoad);
    win.document.removeEventListener('visibilitychange', onHidden);
  };
  if (win.document.readyState === 'complete') onLoad();
  else win.addEventListener('load', onLoad, { once: true });
  if (options.whenHidden) win.document.addEventListener('visibilitychange', onHidden);
  timers.push(setTimeout(run, 30_000));
  return () => {
    done = true;
    cleanup();
  };
}
