// Builds the app for the browser tests: API and site origins point at the loopback
// servers of this run, and the kit gallery page is included.
import { spawn } from 'node:child_process';
import path from 'node:path';

export async function buildTestBundle(root, outDir, { apiOrigin, siteOrigin }) {
  const env = {
    ...process.env,
    VITE_KORVEL_API_ORIGIN: apiOrigin,
    VITE_KORVEL_DISCORD_API_ORIGIN: apiOrigin,
    VITE_KORVEL_SITE_ORIGIN: siteOrigin,
    VITE_KORVEL_KIT_PAGE: '1',
    // Error reports go to the fixture's ingest (its key and project 7).
    VITE_KORVEL_ERROR_DSN: `${apiOrigin.replace('://', '://0123456789abcdef0123456789abcdef@')}/7`,
  };
  const vite = path.join(root, 'node_modules', 'vite', 'bin', 'vite.js');
  await new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [vite, 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'warn'], {
      cwd: root,
      env,
      stdio: ['ignore', 'inherit', 'inherit'],
    });
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`test bundle build failed (${code})`))));
  });
  return outDir;
}
