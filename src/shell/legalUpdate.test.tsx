import { fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { legalUpdateDue, legalUpdatePlacement, LEGAL_UPDATE_ENDS } from './legalUpdate';
import { LegalUpdateNotice } from './LegalUpdateNotice';

describe('policy-update notice', () => {
  const before = Date.UTC(2026, 10, 20);
  test.each([
    ['before the end, not dismissed', { now: before, dismissed: false, prerender: false }, true],
    ['the last moment before 3 December 2026', { now: LEGAL_UPDATE_ENDS - 1, dismissed: false, prerender: false }, true],
    ['from 3 December 2026 on', { now: LEGAL_UPDATE_ENDS, dismissed: false, prerender: false }, false],
    ['dismissed', { now: before, dismissed: true, prerender: false }, false],
    ['prerendering', { now: before, dismissed: false, prerender: true }, false],
  ])('%s', (_name, input, due) => {
    expect(legalUpdateDue(input)).toBe(due);
  });

  test.each([
    ['public', 'none', '4.75rem', 24],
    ['signedIn', 'collapsed', '6.5rem', 96],
    ['none', 'expanded', '1rem', 264],
  ] as const)('tab bar %s, rail %s', (tabBar, rail, bottom, left) => {
    expect(legalUpdatePlacement(tabBar, rail)).toEqual({ bottom: `calc(${bottom} + env(safe-area-inset-bottom, 0px))`, left });
  });

  test('dismissing hides it and keeps it hidden', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(before);
    try {
      localStorage.removeItem('korvel_legal_update_2026_11_18');
      const first = render(<LegalUpdateNotice tabBar="none" rail="expanded" wide />, { wrapper: MemoryRouter });
      const links = screen.getAllByRole('link').map((a) => a.getAttribute('href'));
      expect(links.every((href) => href!.startsWith('https://'))).toBe(true);
      fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
      expect(screen.queryByRole('region', { name: 'Policy update' })).toBeNull();
      expect(localStorage.getItem('korvel_legal_update_2026_11_18')).toBe('1');
      first.unmount();
      render(<LegalUpdateNotice tabBar="none" rail="expanded" wide />, { wrapper: MemoryRouter });
      expect(screen.queryByRole('region', { name: 'Policy update' })).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});
