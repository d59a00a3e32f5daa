// The app as the browser tests load it: the shared stand-in build (built once per change
// of the web sources, scripts/origin-bundle.mjs) copied with this run's loopback
// origins written in, plus the kit gallery page.
import path from 'node:path';
import { loadEnv } from 'vite';
import { ensureSharedBundle, placeOrigins } from '../../scripts/origin-bundle.mjs';

/** Builds the shared bundle if a web source changed since; call once before workers start. */
export const prepareTestBundles = (root) => ensureSharedBundle(root);

export async function buildTestBundle(root, outDir, { apiOrigin, siteOrigin }) {
  // The content and play hosts stay the deployment's (the environment, then the .env
  // files): pages only name them, and the guard blocks any request to them.
  const env = loadEnv('production', root, 'VITE_KORVEL_');
  return placeOrigins(ensureSharedBundle(root), path.resolve(outDir), {
    api: apiOrigin,
    site: siteOrigin,
    cdn: env.VITE_KORVEL_CDN_ORIGIN ?? '%VITE_KORVEL_CDN_ORIGIN%',
    play: env.VITE_KORVEL_PLAY_ORIGIN ?? '%VITE_KORVEL_PLAY_ORIGIN%',
    // Error reports go to the fixture's ingest (its key and project 7).
    errorDsn: `${apiOrigin.replace('://', '://0123456789abcdef0123456789abcdef@')}/7`,
  });
}
