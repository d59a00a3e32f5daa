// A floating card telling of the policy update, until dismissed or out of date.
import { useEffect, useState } from 'react';
import { isPrerender } from '../lib/prerenderReadiness';
import { AnyLink } from '../components/kit/AnyLink';
import { Button } from '../components/kit/Button';
import { localStore, StorageKey } from '../lib/storage';
import { legalUpdateDue, legalUpdatePlacement, PRIVACY_URL, TERMS_URL, type NoticeRail, type NoticeTabBar } from './legalUpdate';
import { useShellTexts } from './shellTexts';

export function LegalUpdateNotice({ tabBar, rail, wide }: { tabBar: NoticeTabBar; rail: NoticeRail; wide: boolean }) {
  const t = useShellTexts();
  // Shown after mount only, so a prerendered page never holds it.
  const [shown, setShown] = useState(false);
  useEffect(() => {
    setShown(legalUpdateDue({ now: Date.now(), dismissed: localStore.get(StorageKey.legalUpdate) === '1', prerender: isPrerender() }));
  }, []);
  if (!shown) return null;
  const { bottom, left } = legalUpdatePlacement(tabBar, rail);
  const dismiss = () => {
    localStore.set(StorageKey.legalUpdate, '1');
    setShown(false);
  };
  return (
    <section
      aria-label={t('legalUpdate.label')}
      data-legal-update=""
      className="fixed z-40 flex max-w-[28rem] items-center gap-3 rounded-xl border border-border bg-surface px-4 py-3 text-sm text-fg shadow-lg"
      style={wide ? { bottom, left } : { bottom, left: '1rem', right: '1rem' }}
    >
      <p className="flex-1">
        {t('legalUpdate.lead')}{' '}
        <AnyLink to={PRIVACY_URL} className="underline">
          {t('legalUpdate.privacy')}
        </AnyLink>{' '}
        {t('legalUpdate.and')}{' '}
        <AnyLink to={TERMS_URL} className="underline">
          {t('legalUpdate.terms')}
        </AnyLink>
      </p>
      <Button size="sm" variant="secondary" onClick={dismiss}>
        {t('legalUpdate.dismiss')}
      </Button>
    </section>
  );
}
