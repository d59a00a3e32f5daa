// The pill on the signed-in home that opens the launch campaign's modal.
import { useTranslation } from 'react-i18next';
import { cn } from '../../components/kit';
import { ACCENT_CLASSES, copyFor } from './launchPromo';
import { useLaunchCampaign } from './LaunchCampaignProvider';

export function LaunchPromoPill({ className }: { className?: string }) {
  const { promo, open } = useLaunchCampaign();
  const { i18n } = useTranslation(undefined, { useSuspense: false });
  if (!promo) return null;
  const copy = copyFor(promo, i18n?.resolvedLanguage || i18n?.language || 'en');
  if (!copy.pillLabel) return null;
  const accent = ACCENT_CLASSES[promo.pill.accent];
  return (
    <button
      type="button"
      onClick={() => open('pill', promo.key)}
      aria-label={copy.pillAria || undefined}
      data-launch-pill={promo.key}
      className={cn('inline-flex items-center gap-2 rounded-full px-3 py-1 text-sm font-medium', accent.light, accent.dark, className)}
    >
      <span aria-hidden className="h-1.5 w-1.5 rounded-full bg-current" />
      {copy.pillLabel}
    </button>
  );
}
