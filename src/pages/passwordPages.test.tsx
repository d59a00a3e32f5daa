import { fireEvent, screen, waitFor } from '@testing-library/react';
import { API_ORIGIN } from '../lib/config/buildSettings';
import { renderWithKit, testI18n } from '../test/renderWithKit';
import { serveFixtureApi } from '../test/fixtureApi';
import ForgotPasswordPage from './ForgotPasswordPage';

const { fixture } = serveFixtureApi(API_ORIGIN);

describe('password pages on the kit', () => {
  beforeAll(() => testI18n.addResourceBundle('en', 'auth', {}, true, true));

  test('forgot password: the labelled field is sent, then "try again" returns to the form', async () => {
    renderWithKit(<ForgotPasswordPage />);
    fireEvent.change(screen.getByLabelText('Email address'), { target: { value: 'ada@example.com' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send Reset Link' }));
    await screen.findByText('Check your email');
    expect(fixture.requests({ method: 'POST', path: '/api/auth/password/reset/' }).map((r) => r.body)).toEqual([
      { email: 'ada@example.com' },
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'try again' }));
    await waitFor(() => expect((screen.getByLabelText('Email address') as HTMLInputElement).value).toBe('ada@example.com'));
  });
});
