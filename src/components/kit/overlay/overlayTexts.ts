import { useTexts } from '../../../lib/i18n/useTexts';

const DEFAULTS = { 'overlay.close': 'Close', 'overlay.resize': 'Resize panel' } as const;

export function useOverlayTexts() {
  return useTexts<keyof typeof DEFAULTS>('common', DEFAULTS, { suspense: false });
}
