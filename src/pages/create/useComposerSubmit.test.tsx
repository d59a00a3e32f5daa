import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SubmitOptions } from './useComposerSubmit';

const fx = vi.hoisted(() => ({ generate: vi.fn(), createPlan: vi.fn(), navigate: vi.fn() }));
vi.mock('./createApi', async (original) => ({ ...(await original<typeof import('./createApi')>()), generate: fx.generate }));
vi.mock('../../planChat/plansApi', () => ({ createPlan: fx.createPlan }));
vi.mock('../../planChat/availability', () => ({ usePlanChatAvailability: () => ({ available: true, readable: true }) }));
vi.mock('../../lib/i18n/useLocaleNavigate', () => ({ useLocaleNavigate: () => fx.navigate }));
vi.mock('../../lib/api', () => ({ showApiErrorToast: () => {} }));
vi.mock('sonner', () => ({ toast: { error: () => {}, warning: () => {} } }));

const { useComposerSubmit } = await import('./useComposerSubmit');
const refused = (data: unknown) => Object.assign(new Error('Request failed'), { isAxiosError: true, response: { status: 400, data } });

afterEach(() => Object.values(fx).forEach((f) => f.mockReset()));

describe('whether a composer send was accepted', () => {
  it.each<[string, SubmitOptions['runMode'], () => void, boolean]>([
    ['straight into the studio', 'agent', () => {}, true],
    ['a plan that was created', 'plan', () => fx.createPlan.mockResolvedValue({ id: 4 }), true],
    ['a plan the server refused', 'plan', () => fx.createPlan.mockRejectedValue(new Error('down')), false],
    ['the router starting a game', 'auto', () => fx.generate.mockResolvedValue({ route: 'build', game_id: 12 }), true],
    [
      'the router answering with a guide card',
      'auto',
      () => fx.generate.mockResolvedValue({ route: 'guide', answer: 'Try a genre' }),
      false,
    ],
    [
      'the router sending it to a plan chat',
      'auto',
      () => (fx.generate.mockResolvedValue({ route: 'plan_chat' }), fx.createPlan.mockResolvedValue({ id: 5 })),
      true,
    ],
    ['a network failure', 'auto', () => fx.generate.mockRejectedValue(new Error('offline')), false],
    ['a blocked prompt', 'auto', () => fx.generate.mockRejectedValue(refused({ error: 'prompt_blocked', message: 'No.' })), false],
  ])('%s', async (_, runMode, arrange, accepted) => {
    arrange();
    const { result } = renderHook(() => useComposerSubmit());
    let got: unknown;
    await act(async () => void (got = await result.current.submit('a tiny racing game', { runMode, styleRefs: [] })));
    expect(got).toBe(accepted);
  });
});
