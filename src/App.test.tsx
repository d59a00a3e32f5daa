import { render, screen } from '@testing-library/react';
import { App } from './App';

vi.setConfig({ testTimeout: 20_000 });

test('mounts the application: a visitor without a key lands on the sign-in page', async () => {
  render(<App />);
  expect(await screen.findByText('Welcome back.', undefined, { timeout: 10_000 })).toBeDefined();
  expect(window.location.pathname).toBe('/login');
});
