/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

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

export default defineConfig({
  plugins: [react(), interfaceFonts()],
  resolve: { alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
    // Two pages: the application's entry page and the auth bridge that games on their
    // own addresses frame. Their inline scripts are allowed by hash, so both must reach
    // dist/ byte for byte as written (Vite leaves classic inline scripts alone).
    rollupOptions: { input: { index: page('index.html'), 'auth-bridge': page('auth-bridge.html') } },
  },
  test: {
    environment: 'jsdom',
    globals: true,
    include: ['src/**/*.test.{ts,tsx}'],
  },
});
