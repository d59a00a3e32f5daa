// Waiting out an appearance rebuild: while the game says one is pending, the game is
// fetched every 8 s; when it is done its build is offered, even when the address names
// the build already loaded, so the preview can reload the new look.
import { offerBuild, sameBuild } from '../agent/builds';
import type { Core } from './context';
import { patch } from './state';

const EVERY_MS = 8000;

export function watchAppearanceRebuild(core: Core): () => void {
  let running = false;
  let stopped = false;

  async function round(): Promise<void> {
    if (stopped || core.disposed() || !core.api) return;
    const heldId = core.store.getState().game?.id;
    try {
      const game = await core.api.game();
      if (stopped || core.disposed() || core.store.getState().game?.id !== heldId) return void (running = false);
      patch(core.store, { game });
      if (game.appearance_rebuild_pending !== true) {
        running = false;
        if (game.download_url) offerRebuilt(core, game.download_url);
        return;
      }
    } catch {
      // A failed fetch is tried again in the next round.
    }
    core.later(() => void round(), EVERY_MS);
  }

  const unsubscribe = core.store.subscribe((state) => {
    if (running || stopped || state.game?.appearance_rebuild_pending !== true) return;
    running = true;
    void round();
  });
  if (core.store.getState().game?.appearance_rebuild_pending === true) {
    running = true;
    void round();
  }
  return () => {
    stopped = true;
    unsubscribe();
  };
}

function offerRebuilt(core: Core, url: string): void {
  const build = core.store.getState().build;
  if (build.loadedUrl && sameBuild(url, build.loadedUrl)) {
    patch(core.store, { build: { ...build, pendingGameUrl: url } });
    return;
  }
  const next = offerBuild(build, { url }, core.ports.askBeforeEveryBuild);
  if (next !== build) patch(core.store, { build: next });
}
