// Renders components with the English texts and a router, as pages see them.
import { render, type RenderOptions } from '@testing-library/react';
import i18next from 'i18next';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import type { ReactElement } from 'react';
import { I18nextProvider, initReactI18next } from 'react-i18next';
import { MemoryRouter } from 'react-router-dom';

const localesDir = path.resolve(__dirname, '../../public/locales');
const read = (language: string, ns: string) => JSON.parse(readFileSync(path.join(localesDir, language, `${ns}.json`), 'utf8'));

export const testI18n = i18next.createInstance();
void testI18n.use(initReactI18next).init({
  lng: 'en',
  fallbackLng: 'en',
  defaultNS: 'common',
  ns: ['common', 'kit'],
  resources: { en: { common: read('en', 'common'), kit: read('en', 'kit') }, ru: { kit: read('ru', 'kit') } },
  interpolation: { escapeValue: false },
  react: { useSuspense: false },
  initAsync: false,
});

export function renderWithKit(ui: ReactElement, options?: RenderOptions) {
  return render(
    <I18nextProvider i18n={testI18n}>
      <MemoryRouter>{ui}</MemoryRouter>
    </I18nextProvider>,
    options,
  );
}
