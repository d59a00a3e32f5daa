import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { BrowserPush, BrowserPushState } from '../../lib/push';
import { browserPush } from '../../lib/push';
import { BrowserNotificationsRow } from './BrowserNotificationsRow';

/** A browser whose state moves as enable and disable say; calls are recorded. */
function fakePush(initial: BrowserPushState, after: { enable?: BrowserPushState; disable?: BrowserPushState; fail?: boolean } = {}) {
  let state = initial;
  const calls: string[] = [];
  const push: BrowserPush = {
    state: async () => (calls.push('state'), state),
    enable: async () => {
      calls.push('enable');
      if (after.fail) throw new Error('refused');
      state = after.enable ?? state;
    },
    disable: async () => {
      calls.push('disable');
      state = after.disable ?? state;
    },
  };
  return { push, calls };
}

const settle = () => act(async () => {});

describe('the browser notifications row', () => {
  it.each([
    ['enabled', 'You get notifications in this browser.', true, null],
    ['granted', 'Get notified in this browser when a build finishes or the AI has a question.', false, null],
    ['default', 'Get notified in this browser when a build finishes or the AI has a question.', false, null],
    ['denied', 'Allow notifications for this site in your browser settings.', null, 'Blocked'],
    ['unsupported', 'This browser can’t show notifications from Korvel.', null, null],
  ] as const)('%s: shows its text, a switch only where it can change', async (state, text, checked, value) => {
    const { push } = fakePush(state);
    render(<BrowserNotificationsRow push={push} />);
    expect(screen.getByText('Checking this browser…')).toBeTruthy();
    await settle();
    expect(screen.getByText(text)).toBeTruthy();
    const toggle = screen.queryByRole('switch', { name: 'Browser notifications' });
    if (checked === null) expect(toggle).toBeNull();
    else expect(toggle?.getAttribute('aria-checked')).toBe(String(checked));
    if (value) expect(screen.getByText(value)).toBeTruthy();
  });

  it.each([
    ['enabled turns off, then the state is read again', 'enabled', { disable: 'granted' as const }, ['state', 'disable', 'state'], 'false'],
    ['default asks to enable', 'default', { enable: 'enabled' as const }, ['state', 'enable', 'state'], 'true'],
    ['a refused enable leaves the switch off', 'default', { fail: true }, ['state', 'enable', 'state'], 'false'],
  ] as const)('%s', async (_name, initial, after, calls, checkedAfter) => {
    const fake = fakePush(initial, after);
    render(<BrowserNotificationsRow push={fake.push} />);
    await settle();
    fireEvent.click(screen.getByRole('switch', { name: 'Browser notifications' }));
    await settle();
    expect(fake.calls).toEqual(calls);
    expect(screen.getByRole('switch', { name: 'Browser notifications' }).getAttribute('aria-checked')).toBe(checkedAfter);
  });

  it('this build has no push back end: every browser reads as unsupported', async () => {
    expect(await browserPush.state()).toBe('unsupported');
  });
});
