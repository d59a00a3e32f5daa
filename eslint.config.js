// ESLint for the web app: a few type-aware rules that catch real faults, the hook
// rules, no import cycles, and the direction of imports between the folders of src/.
// Style is Prettier's business (.prettierrc.json), so no formatting rules here.
import tseslint from 'typescript-eslint';
import { importX, createNodeResolver } from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';

// The folders of src/ from the bottom up; a folder imports only from folders below it.
// The feature folders are ordered too, so two of them never use each other: what both
// need lives in the lower one (or further down). import-x/no-cycle keeps the modules
// free of cycles.
//   lib         API client, storage, texts, desktop bridge, sync, telemetry
//   components  the kit and the page frame pieces
//   auth        session, sign-in panels and texts
//   features    gameChat < player < shell < studio < games < numbers < gameSettings < planChat < settings < library < profiles < activity < help < pages < entry
//   dev         test pages carried only by test bundles
//   app         providers, routes, the page table, boot; App.tsx picks app or test page
//   main.tsx    the entry
const layers = [
  ['lib'],
  ['components'],
  ['auth'],
  ['gameChat'],
  ['player'],
  ['shell'],
  ['studio'],
  ['games'],
  ['numbers'],
  ['gameSettings'],
  ['planChat'],
  ['settings'],
  ['library'],
  ['profiles'],
  ['activity'],
  ['help'],
  ['pages'],
  ['entry'],
  ['dev'],
  ['app', 'App.tsx'],
  ['main.tsx'],
];

function layerZones() {
  const zones = [];
  layers.forEach((layer, i) => {
    const above = layers.slice(i + 1).flat();
    for (const folder of layer) {
      for (const higher of above) {
        zones.push({
          target: `./src/${folder}`,
          from: `./src/${higher}`,
          message: `${folder} sits below ${higher} (see the layers in eslint.config.js)`,
        });
      }
    }
  });
  return zones;
}

export default tseslint.config(
  { ignores: ['dist/**', 'build/**', 'node_modules/**', 'test-artifacts/**', 'public/**', 'native/**'] },
  {
    files: ['src/**/*.{ts,tsx}'],
    languageOptions: {
      parser: tseslint.parser,
      parserOptions: { project: './tsconfig.json', tsconfigRootDir: import.meta.dirname },
      globals: { ...globals.browser },
    },
    plugins: {
      '@typescript-eslint': tseslint.plugin,
      'import-x': importX,
      'react-hooks': reactHooks,
    },
    settings: {
      // no-cycle reads each imported module itself, so it needs the parser by extension.
      'import-x/extensions': ['.ts', '.tsx', '.js', '.mjs'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
      'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.tsx', '.js', '.mjs', '.json'] })],
    },
    rules: {
      // The router's navigate returns a promise only under a data router, which the app
      // does not use.
      '@typescript-eslint/no-floating-promises': [
        'error',
        {
          ignoreVoid: true,
          ignoreIIFE: true,
          allowForKnownSafeCalls: [{ from: 'package', name: 'NavigateFunction', package: 'react-router' }],
        },
      ],
      'no-control-regex': 'error',
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'warn',
      // A module that lazy-loads another which imports it back is the usual code
      // split (the page table, the editor loader): that cycle closes only at run time.
      'import-x/no-cycle': ['error', { ignoreExternal: true, allowUnsafeDynamicCyclicDependency: true }],
      'import-x/no-self-import': 'error',
      'import-x/no-restricted-paths': ['error', { zones: layerZones() }],
    },
  },
  {
    // Tests may reach any folder they need to set a scene. They skip the type-aware
    // rule, so they are parsed without types, which keeps lint fast.
    files: ['src/**/*.test.{ts,tsx}', 'src/**/*.bench.ts', 'src/test/**'],
    languageOptions: { parserOptions: { project: false } },
    rules: {
      'import-x/no-restricted-paths': 'off',
      '@typescript-eslint/no-floating-promises': 'off',
    },
  },
);
