// Texts raised outside React components come in the page's language: the desktop build
// notification, the updater's failures, a failed request's toast, the code workspace's
// name problems and the copy-link toast.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import i18next from 'i18next';
import { AxiosError } from 'axios';
import { initReactI18next, setI18n } from 'react-i18next';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { apiErrorText } from '../api/errors';
import { buildFinishedNotice } from '../desktop/desktopShell';
import { checkForUpdates, getUpdaterState, resetUpdaterForTests, restartToUpdate, type UpdaterBackend } from '../desktop/updater';
import { checkName } from '../syncRules';
import { LANGUAGES } from './languages';
import { pageText } from './pageText';

const NAMESPACES = ['common', 'shell', 'studio'];
const file = (lng: string, ns: string) =>
  JSON.parse(readFileSync(path.join(__dirname, '../../../public/locales', lng, `${ns}.json`), 'utf8')) as Record<string, string>;

const instance = i18next.createInstance();
beforeAll(async () => {
  const resources = Object.fromEntries(LANGUAGES.map((lng) => [lng, Object.fromEntries(NAMESPACES.map((ns) => [ns, file(lng, ns)]))]));
  await instance
    .use(initReactI18next)
    .init({ resources, lng: 'en', fallbackLng: 'en', ns: NAMESPACES, defaultNS: 'common', interpolation: { escapeValue: false } });
});
afterAll(() => setI18n(i18next));

const fill = (text: string, vars: Record<string, string> = {}) => text.replace(/\{\{(\w+)\}\}/g, (_, k: string) => vars[k] ?? '');

// [what, namespace, key, its values (per language), how the code raises it]
type Vars = Record<string, string> | ((lng: string) => Record<string, string>);
const RAISED: Array<[string, string, string, Vars, () => Promise<string> | string]> = [
  [
    'a build ready notice',
    'common',
    'desktopNotify.buildReadyTitle',
    { name: 'Orchard' },
    () => buildFinishedNotice({ gameName: 'Orchard', ok: true }).title,
  ],
  ['a build failed notice', 'common', 'desktopNotify.buildFailedBody', {}, () => buildFinishedNotice({ gameName: 'x', ok: false }).body],
  [
    'a notice of an unnamed game',
    'common',
    'desktopNotify.buildReadyTitle',
    (lng) => ({ name: file(lng, 'common')['desktopNotify.untitledGame'] }),
    () => buildFinishedNotice({ gameName: ' ', ok: true }).title,
  ],
  ['an unreachable server', 'common', 'apiError.network', {}, () => apiErrorText(new AxiosError('Network Error', 'ERR_NETWORK')).text],
  ['a server failure', 'common', 'apiError.general', {}, () => apiErrorText({ response: { status: 500, data: {}, headers: {} } }).text],
  [
    'a refused file name',
    'studio',
    'codeWorkspace.name.extensionNotAllowed',
    { ext: '.exe' },
    () => {
      const check = checkName('tool.exe', 'file');
      if (check.ok) throw new Error('accepted');
      return instance.t(check.problem, { ns: 'studio', ...check.vars, defaultValue: check.reason });
    },
  ],
  [
    'a failed update check',
    'shell',
    'updater.checkFailed',
    {},
    async () => {
      resetUpdaterForTests(backend({ check: () => Promise.reject({}) }));
      await checkForUpdates({ manual: true });
      return getUpdaterState().error ?? '';
    },
  ],
  [
    'a failed restart',
    'shell',
    'updater.restartFailed',
    {},
    async () => {
      resetUpdaterForTests(
        backend({
          check: async () => ({ version: '9.9.9', body: '', download: async () => {}, install: async () => {} }),
          relaunch: () => Promise.reject({}),
        }),
      );
      await checkForUpdates({ manual: true });
      await restartToUpdate();
      return getUpdaterState().error ?? '';
    },
  ],
  [
    'the copy-link toast',
    'common',
    'openExternal.failed',
    {},
    () => pageText('common', 'openExternal.failed', "We couldn't open your browser. Copy this link:"),
  ],
];

function backend(over: Partial<UpdaterBackend>): UpdaterBackend {
  return {
    check: async () => null,
    relaunch: async () => {},
    userAgent: () => 'Linux',
    now: () => 0,
    breadcrumb: () => {},
    ...over,
  } as UpdaterBackend;
}

describe.each(LANGUAGES.map((l) => [l]))('in %s', (lng) => {
  it.each(RAISED)('%s is in the language', async (_what, ns, key, vars, raise) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await instance.changeLanguage(lng);
    const values = (l: string) => (typeof vars === 'function' ? vars(l) : vars);
    const expected = fill(file(lng, ns)[key], values(lng));
    expect(file(lng, ns)[key], `${lng}/${ns}.json lacks ${key}`).toBeTruthy();
    expect(await raise()).toBe(expected);
    if (lng !== 'en') expect(expected).not.toBe(fill(file('en', ns)[key], values('en')));
  });
});
