// The launch campaign of the signed-in shell: fetches the promotion, opens its modal from
// the pill and remembers that the modal was seen.
import { createContext, lazy, Suspense, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { localStore, StorageKey } from '../../lib/storage';
import { productEvent } from '../../lib/telemetry';
import { useLaunchPromoQuery, type LaunchPromo } from './launchPromo';

const loadModal = () => import('./LaunchPromoModal');
const LaunchPromoModal = lazy(loadModal);
const PRELOAD_AFTER_MS = 3000;

export interface LaunchCampaign {
  isOpen: boolean;
  promo: LaunchPromo | null;
  open: (trigger: string, campaign?: string) => void;
  close: () => void;
}

const LaunchCampaignContext = createContext<LaunchCampaign | null>(null);

export function useLaunchCampaign(): LaunchCampaign {
  const value = useContext(LaunchCampaignContext);
  if (!value) throw new Error('useLaunchCampaign must be used within a LaunchCampaignProvider');
  return value;
}

export function LaunchCampaignProvider({ children }: { children: ReactNode }) {
  const pill = useLaunchPromoQuery('pill');
  const dashboard = useLaunchPromoQuery('dashboard', pill.isSuccess && pill.data === null);
  const promo = pill.data ?? dashboard.data ?? null;
  const [isOpen, setOpen] = useState(false);
  const [mounted, setMounted] = useState(false);
  const openCampaign = useRef<string | null>(null);

  useEffect(() => {
    const timer = setTimeout(() => void loadModal().catch(() => undefined), PRELOAD_AFTER_MS);
    return () => clearTimeout(timer);
  }, []);

  const open = useCallback(
    (trigger: string, campaign?: string) => {
      // A second open while it is open is the same showing, not a new one.
      if (openCampaign.current !== null) return;
      const key = campaign ?? promo?.key ?? '';
      openCampaign.current = key;
      setMounted(true);
      setOpen(true);
      productEvent('Launch Promo Modal Shown', { campaign: key, trigger });
      if (trigger === 'pill') productEvent('Launch Promo Pill Clicked', { campaign: key });
    },
    [promo],
  );

  const close = useCallback(() => {
    const key = openCampaign.current;
    if (key === null) return;
    openCampaign.current = null;
    setOpen(false);
    localStore.set(StorageKey.launchPromoModalSeen, '1');
    productEvent('Launch Promo Modal Dismissed', { campaign: key });
  }, []);

  const value = useMemo(() => ({ isOpen, promo, open, close }), [isOpen, promo, open, close]);
  return (
    <LaunchCampaignContext.Provider value={value}>
      {children}
      {mounted && (
        <Suspense fallback={null}>
          <LaunchPromoModal isOpen={isOpen} onClose={close} promo={promo} />
        </Suspense>
      )}
    </LaunchCampaignContext.Provider>
  );
}
