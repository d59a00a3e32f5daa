/// <reference types="vitest/config" />
import { defineConfig, type HtmlTagDescriptor, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { inlineModuleBlocks } from './scripts/inline-module-blocks.mjs';

const require = createRequire(import.meta.url);
const page = (name: string) => fileURLToPath(new URL(`./${name}`, import.meta.url));

// The interface's fonts under the names the entry page preloads and fonts.css uses,
// taken from freely licensed npm packages at build time (nothing is vendored).
const FONT_FILES: Record<string, string> = {
  'sf-pro-latin.woff2': '@fontsource-variable/inter/files/inter-latin-wght-normal.woff2',
  'sf-pro-latin-ext.woff2': '@fontsource-variable/inter/files/inter-latin-ext-wght-normal.woff2',
  'sf-pro-cyrillic.woff2': '@fontsource-variable/inter/files/inter-cyrillic-wght-normal.woff2',
  'sf-pro-expanded-latin.woff2': '@fontsource-variable/archivo/files/archivo-latin-standard-normal.woff2',
  'sf-pro-expanded-latin-ext.woff2': '@fontsource-variable/archivo/files/archivo-latin-ext-standard-normal.woff2',
  'sf-pro-expanded-cyrillic.woff2': '@fontsource-variable/inter/files/inter-cyrillic-wght-normal.woff2',
  'inter-400-latin.woff2': '@fontsource/inter/files/inter-latin-400-normal.woff2',
  'inter-400-latin-ext.woff2': '@fontsource/inter/files/inter-latin-ext-400-normal.woff2',
};

function interfaceFonts(): Plugin {
  const read = (name: string) => readFileSync(require.resolve(FONT_FILES[name]));
  return {
    name: 'korvel-interface-fonts',
    configureServer(server) {
      server.middlewares.use('/fonts', (req, res, next) => {
        const name = (req.url ?? '').replace(/^\//, '').split('?')[0];
        if (!(name in FONT_FILES)) return next();
        res.setHeader('content-type', 'font/woff2');
        res.end(read(name));
      });
    },
    generateBundle() {
      for (const name of Object.keys(FONT_FILES)) {
        this.emitFile({ type: 'asset', fileName: `fonts/${name}`, source: read(name) });
      }
    },
  };
}

// Library chunks by package, so a deployment that changes only the application's own
// code leaves them (and their cache entries) alone.
const LIBRARY_CHUNKS: Array<[name: string, test: RegExp]> = [
  ['react', /[\\/]node_modules[\\/]react[\\/]/],
  ['react-dom', /[\\/]node_modules[\\/](react-dom|scheduler)[\\/]/],
  ['router', /[\\/]node_modules[\\/](react-router|react-router-dom|cookie|set-cookie-parser)[\\/]/],
  ['query', /[\\/]node_modules[\\/]@tanstack[\\/]/],
  ['i18n', /[\\/]node_modules[\\/](i18next[^/\\]*|react-i18next)[\\/]/],
  ['axios', /[\\/]node_modules[\\/]axios[\\/]/],
  ['toaster', /[\\/]node_modules[\\/]sonner[\\/]/],
];

// The module that gives script-made style elements the page's nonce has a chunk of its
// own, so it is the entry's first import and runs before any library (the toaster adds
// its styles as it loads) that the entry reaches through a shared chunk.
const STYLE_NONCE_CHUNK = { name: 'style-nonce', test: /[\\/]src[\\/]app[\\/]styleNonce\.ts$/, priority: 10 };

// The application module (React's renderer, router, providers) is imported dynamically
// by the entry so that it loads beside the boot preload. Listing it and its chunks as
// module preloads of the entry page starts their download and compilation with the
// entry's own, instead of after the entry has run.
function preloadAppRoot(rootModule: RegExp): Plugin {
  return {
    name: 'korvel-preload-app-root',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, { bundle, chunk, filename }) {
        if (!bundle || !chunk || !/[\\/]index\.html$/.test(filename)) return;
        const root = Object.values(bundle).find((c) => c.type === 'chunk' && c.facadeModuleId && rootModule.test(c.facadeModuleId));
        if (!root || root.type !== 'chunk') throw new Error('the application root chunk is missing from the bundle');
        // Static imports in dependency order, each once.
        const staticGraph = (from: string, seen: string[] = []): string[] => {
          const c = bundle[from];
          if (seen.includes(from) || c?.type !== 'chunk') return seen;
          seen.push(from);
          for (const dep of c.imports) staticGraph(dep, seen);
          return seen;
        };
        const linked = new Set(staticGraph(chunk.fileName)); // Vite links these itself
        const files = staticGraph(root.fileName)
          .filter((file) => !linked.has(file))
          .reverse();
        return files.map((file): HtmlTagDescriptor => ({
          tag: 'link',
          attrs: { rel: 'modulepreload', crossorigin: true, href: `/${file}` },
          injectTo: 'head',
        }));
      },
    },
  };
}

// The pages' inline scripts are blocks of our own modules, written in before Vite reads
// the pages (in the dev server too), so each function has one source.
function pageModuleBlocks(): Plugin {
  return {
    name: 'korvel-page-module-blocks',
    transformIndexHtml: { order: 'pre', handler: (html) => inlineModuleBlocks(html) },
  };
}

// The entry page's loader is the window's first paint. The first frame of its clip
// stands in (as the video's poster) until the clip plays or where no decoder can play
// it; written into the page as a data address, that paint waits for no fetch.
function loaderStillsInline(): Plugin {
  return {
    name: 'korvel-loader-stills-inline',
    apply: 'build',
    transformIndexHtml: {
      order: 'pre',
      handler: (html) =>
        html.replace(
          /\/loading\/korvel-loading-128-(?:black|white)\.png/g,
          (file) => `data:image/png;base64,${readFileSync(page(`public${file}`)).toString('base64')}`,
        ),
    },
  };
}

// The code editor writes HTML strings with inline style attributes, which the page
// policy refuses. Its HTML writes go through helpers that apply those styles through
// the CSSOM instead; a write the rewrite does not recognise fails the build, so a new
// editor version cannot bring the violations back unnoticed.
const EDITOR_HTML_HELPERS = fileURLToPath(new URL('./src/studio/workspace/editor/styleAttributes.ts', import.meta.url));
const EDITOR_HTML_WRITES: Array<[RegExp, string]> = [
  [/([\w$.]+)\.innerHTML = ([^;\n]+);/g, '__korvelHtml.setHtml($1, $2);'],
  [/([\w$.]+)\.insertAdjacentHTML\(/g, '__korvelHtml.insertHtml($1, '],
  [/([\w$.]+)\.setAttribute\('style', /g, '__korvelHtml.setStyle($1, '],
];
const EDITOR_HTML_LEFT = /\.innerHTML = |\.insertAdjacentHTML\(|\.setAttribute\('style'/;

function editorStyleAttributes(): Plugin {
  return {
    name: 'korvel-editor-style-attributes',
    apply: 'build',
    transform(code, id) {
      if (!/[\\/]node_modules[\\/]monaco-editor[\\/]esm[\\/]vs[\\/]editor[\\/].*\.js$/.test(id)) return null;
      if (!EDITOR_HTML_LEFT.test(code)) return null;
      let out = code;
      for (const [pattern, replacement] of EDITOR_HTML_WRITES) out = out.replace(pattern, replacement);
      if (EDITOR_HTML_LEFT.test(out)) throw new Error(`an HTML write of the code editor was not rewritten: ${id}`);
      return { code: `import * as __korvelHtml from ${JSON.stringify(EDITOR_HTML_HELPERS)};\n${out}`, map: null };
    },
  };
}

export default defineConfig({
  plugins: [
    pageModuleBlocks(),
    loaderStillsInline(),
    react(),
    editorStyleAttributes(),
    interfaceFonts(),
    preloadAppRoot(/[\\/]src[\\/]app[\\/]AppRoot\.tsx$/),
  ],
  resolve: { alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
    // Two pages: the application's entry page and the auth bridge that games on their
    // own addresses frame. Their inline scripts are allowed by hash, so both must reach
    // dist/ byte for byte as written once their module blocks are in (Vite leaves classic
    // inline scripts alone).
    rolldownOptions: {
      input: { index: page('index.html'), 'auth-bridge': page('auth-bridge.html') },
      output: {
        codeSplitting: { groups: [STYLE_NONCE_CHUNK, ...LIBRARY_CHUNKS.map(([name, test]) => ({ name, test }))] },
      },
    },
  },
  test: {
    environment: 'jsdom',
    globals: true,
    include: ['src/**/*.test.{ts,tsx}'],
    // Several tests import a large page module on first use; on a busy two-core machine that
    // alone can pass the default 5 s. A hung test still fails, only later.
    testTimeout: 20_000,
    // Vitest's default keeps one core for its main process, which leaves a two-core
    // machine one worker; the main process only collects results, so two cores get two
    // workers. Larger machines keep the default (the cores this process may run on, less one).
    maxWorkers: Math.max(2, availableParallelism() - 1),
  },
});
