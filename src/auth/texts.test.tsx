import { render, screen } from '@testing-library/react';
import i18next from 'i18next';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { I18nextProvider, initReactI18next } from 'react-i18next';
import { MemoryRouter } from 'react-router-dom';
import { FRAME_TEXTS } from '../lib/i18n/commonTexts';
import { fillText, useTexts } from '../lib/i18n/useTexts';
import NotFoundPage from '../components/NotFoundPage';
import { authErrorMessage, messageFromBody } from './errorMessage';
import { oauthErrorText } from './oauthErrors';
import { AUTH_TEXTS } from './texts';

const localesDir = path.resolve(__dirname, '../../public/locales');
const readLocale = (language: string, ns: string) => JSON.parse(readFileSync(path.join(localesDir, language, `${ns}.json`), 'utf8'));

describe('locale files carry the texts the code falls back to', () => {
  it.each([
    { ns: 'auth', table: AUTH_TEXTS },
    { ns: 'common', table: FRAME_TEXTS },
  ])('the $ns file of English holds every key with the same English text', ({ ns, table }) => {
    const file = readLocale('en', ns);
    expect(Object.fromEntries(Object.keys(table).map((k) => [k, file[k]]))).toEqual(table);
  });
});

function Texts({ keys }: { keys: (keyof typeof FRAME_TEXTS)[] }) {
  const t = useTexts('common', FRAME_TEXTS, { suspense: false });
  return (
    <>
      {keys.map((k) => (
        <p key={k}>{t(k, { seconds: 7 })}</p>
      ))}
    </>
  );
}

describe('texts by language', () => {
  // Runs first: the next test starts an i18n instance that React then finds globally.
  it('before i18n has started the English defaults show, with their placeholders filled', () => {
    render(<Texts keys={['serverStatus.retryIn', 'serverStatus.offline.title']} />);
    expect(screen.getByText('Trying again in 7s')).toBeTruthy();
    expect(screen.getByText("You're offline")).toBeTruthy();
    expect(fillText('{{a}} and {{ b }} but {{c}}', { a: 1, b: 'two' })).toBe('1 and two but {{c}}');
  });

  it('a language file wins key by key; missing keys fall back to English, placeholders are filled', async () => {
    const i18n = i18next.createInstance();
    await i18n.use(initReactI18next).init({
      lng: 'ru',
      fallbackLng: 'en',
      defaultNS: 'common',
      ns: ['common'],
      resources: {
        en: { common: readLocale('en', 'common') },
        ru: { common: { 'notFound.heading': 'Страница не найдена', 'serverStatus.retryIn': 'Повтор через {{seconds}} с' } },
      },
      interpolation: { escapeValue: false },
    });
    render(
      <I18nextProvider i18n={i18n}>
        <MemoryRouter>
          <NotFoundPage />
          <Texts keys={['serverStatus.retryIn']} />
        </MemoryRouter>
      </I18nextProvider>,
    );
    expect(screen.getByRole('heading').textContent).toBe('Страница не найдена');
    expect(screen.getByText('Go home')).toBeTruthy();
    expect(screen.getByText('Повтор через 7 с')).toBeTruthy();
    expect(document.title).toBe('Page Not Found | Korvel');
  });

  it.each([
    { at: '/ru/nowhere', href: '/ru' },
    { at: '/pt-BR/a/b', href: '/pt-BR' },
    { at: '/nowhere', href: '/' },
    { at: '/xx/home', href: '/' },
  ])('links of the auth pages stay in the language of $at', ({ at, href }) => {
    render(
      <MemoryRouter initialEntries={[at]}>
        <NotFoundPage />
      </MemoryRouter>,
    );
    expect(screen.getByRole('link').getAttribute('href')).toBe(href);
  });

  it('messages built outside React go through the given translation', () => {
    const upper = (key: keyof typeof AUTH_TEXTS) => AUTH_TEXTS[key].toUpperCase();
    expect(messageFromBody({ password2: ['Too short.'] }, upper)).toEqual({
      message: 'PASSWORD CONFIRMATION: Too short.',
      field: 'password2',
    });
    expect(authErrorMessage({ response: { status: 429, data: {} } }, 'signin', upper).message).toBe(
      AUTH_TEXTS['error.tooManyAttempts'].toUpperCase(),
    );
    expect(oauthErrorText('apple_expired', upper)).toBe('THAT SIGN-IN TOOK TOO LONG. PLEASE TRY AGAIN.');
    expect(oauthErrorText('constructor')).toBe('Failed to complete login. Please try again.');
  });
});
