// The launch campaign's wide modal: the clip reel beside the headline, the lead, the
// points and one or two actions. Loaded on demand by the campaign provider.
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { useAuth } from '../../auth/AuthProvider';
import { Button, Modal, useHeldValue } from '../../components/kit';
import { openExternalUrl } from '../../lib/desktop/openExternal';
import { useLocaleNavigate } from '../../lib/i18n/useLocaleNavigate';
import { productEvent } from '../../lib/telemetry';
import { LaunchPromoClips } from './LaunchPromoClips';
import { copyFor, promoHref, type LaunchPromo } from './launchPromo';

export interface LaunchPromoModalProps {
  isOpen: boolean;
  onClose: () => void;
  promo: LaunchPromo | null;
}

export default function LaunchPromoModal({ isOpen, onClose, promo: given }: LaunchPromoModalProps) {
  const { i18n } = useTranslation(undefined, { useSuspense: false });
  const { isAuthenticated } = useAuth();
  const navigate = useLocaleNavigate();
  const titleId = useId();
  // The promotion stays on screen while the modal closes.
  const promo = useHeldValue(given);
  if (!promo) return null;
  const copy = copyFor(promo, i18n?.resolvedLanguage || i18n?.language || 'en');

  const follow = (cta: 'primary' | 'secondary') => {
    productEvent('Launch Promo CTA', { campaign: promo.key, cta });
    const signup = promo.primary.mode === 'signup';
    const raw = cta === 'primary' ? (signup && !isAuthenticated ? '/register' : promo.primary.href) : promo.secondary?.href;
    const href = promoHref(raw);
    onClose();
    if (!href) return;
    if (href.kind === 'external') void openExternalUrl(href.url, { newTab: true });
    else navigate(href.path, cta === 'primary' && signup && isAuthenticated ? { state: { runMode: 'loop' } } : undefined);
  };

  const icons = promo.pointIcons.slice(0, copy.points.length);
  return (
    <Modal open={isOpen} onClose={onClose} variant="art" size="wide" zIndex={1100} labelledBy={titleId} sem="launch_promo_modal">
      <div className="grid gap-6 p-6 lg:grid-cols-2" data-launch-promo={promo.key}>
        {promo.clips.length > 0 && <LaunchPromoClips clips={promo.clips} active={isOpen} />}
        <div className="flex flex-col gap-4">
          {copy.eyebrow && <p className="text-xs font-semibold uppercase tracking-[0.08em] text-fg-muted">{copy.eyebrow}</p>}
          <h2 id={titleId} className="text-2xl font-semibold">
            {copy.title}
          </h2>
          {copy.lead && <p className="whitespace-pre-line text-fg-muted">{copy.lead}</p>}
          {copy.points.length > 0 && (
            <ul className="flex flex-col gap-3">
              {copy.points.map((point, i) => (
                <li key={i} className="flex gap-3" data-point-icon={icons[i]}>
                  <span aria-hidden className="mt-1 h-2 w-2 shrink-0 rounded-full bg-fg" />
                  <span>
                    <span className="block font-medium">{point.title}</span>
                    <span className="block text-sm text-fg-muted">{point.body}</span>
                  </span>
                </li>
              ))}
            </ul>
          )}
          <div className="mt-2 flex flex-wrap gap-3">
            {copy.primaryLabel && (
              <Button variant="primary" onClick={() => follow('primary')}>
                {copy.primaryLabel}
              </Button>
            )}
            {promo.secondary?.href && copy.secondaryLabel && (
              <Button variant="secondary" onClick={() => follow('secondary')}>
                {copy.secondaryLabel}
              </Button>
            )}
          </div>
        </div>
      </div>
    </Modal>
  );
}
