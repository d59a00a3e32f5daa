// The entry page and the auth bridge page run blocks of our own modules (they must act
// before any module loads). The build writes each block into its page; this keeps the
// page a browser gets holding exactly its module's block, and a placeholder that names
// no single block failing the build.
import { inlineModuleBlocks, markedBlocks } from '../../scripts/inline-module-blocks.mjs';
import { readRepoFile } from './entryPageHarness';

describe('pages hold their modules’ marked blocks', () => {
  it.each([
    ['oauth-scrub', 'src/lib/oauthTokenScrub.js', 'index.html'],
    ['analytics-gate', 'src/lib/analyticsGate.js', 'index.html'],
    ['in-app-mode', 'src/lib/inApp/inAppMode.js', 'index.html'],
    ['pixel-gate', 'src/lib/pixelGate.js', 'index.html'],
    ['auth-bridge', 'src/lib/authBridge.js', 'auth-bridge.html'],
  ])('%s: %s and %s', (marker, modulePath, page) => {
    const fromModule = markedBlocks(readRepoFile(modulePath), marker);
    const fromPage = markedBlocks(inlineModuleBlocks(readRepoFile(page)), marker);
    expect(fromModule).toHaveLength(1);
    expect(fromPage).toHaveLength(1);
    expect(fromPage[0]).toBe(fromModule[0]);
  });

  it.each([
    ['no block', 'var x = 1;'],
    ['two blocks', '/* gate:start */a/* gate:end */\n/* gate:start */b/* gate:end */'],
  ])('refuses a placeholder whose module holds %s', (_case, moduleText) => {
    expect(() => inlineModuleBlocks('<script>/* korvel-inline: src/x.js gate */</script>', () => moduleText)).toThrow(/"gate" blocks/);
  });

  it('writes the block in place of the placeholder and leaves the rest of the page', () => {
    const page = '<script>(function () {\n/* korvel-inline: src/x.js gate */\n  go();\n})();</script>';
    expect(inlineModuleBlocks(page, () => '// head\n/* gate:start */\nfunction go() {}\n/* gate:end */\nexport {};')).toBe(
      '<script>(function () {\n/* gate:start */\nfunction go() {}\n/* gate:end */\n  go();\n})();</script>',
    );
  });
});
