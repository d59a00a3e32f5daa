// The entry page and the auth bridge page run copies of functions of our own modules
// (they must act before any module loads). The copies are allowed by their hashes, so
// they cannot be generated at load time; this keeps each copy equal to its module.
import { readRepoFile } from './entryPageHarness';

function blocks(text: string, marker: string): string[] {
  const re = new RegExp(`/\\* ${marker}:start \\*/[\\s\\S]*?/\\* ${marker}:end \\*/`, 'g');
  return text.match(re) ?? [];
}

describe('marker-block copies equal their modules', () => {
  it.each([
    ['oauth-scrub', 'src/lib/oauthTokenScrub.js', 'index.html'],
    ['analytics-gate', 'src/lib/analyticsGate.js', 'index.html'],
    ['in-app-mode', 'src/lib/inApp/inAppMode.js', 'index.html'],
    ['pixel-gate', 'src/lib/pixelGate.js', 'index.html'],
    ['auth-bridge', 'src/lib/authBridge.js', 'auth-bridge.html'],
  ])('%s: %s and %s', (marker, modulePath, page) => {
    const fromModule = blocks(readRepoFile(modulePath), marker);
    const fromPage = blocks(readRepoFile(page), marker);
    expect(fromModule).toHaveLength(1);
    expect(fromPage).toHaveLength(1);
    expect(fromPage[0]).toBe(fromModule[0]);
  });
});
