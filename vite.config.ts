/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';

const page = (name: string) => fileURLToPath(new URL(`./${name}`, import.meta.url));

export default defineConfig({
  plugins: [react()],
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
