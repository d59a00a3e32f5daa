// The frame of every signed-in page: site banner, rail, header, main column and the
// tab bar on phones; it also runs the user socket.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useLocation, useParams } from 'react-router-dom';
import { useAuth } from '../auth/AuthProvider';
import { MainLandmarkContext } from '../components/pageFrame';
import { splitLanguagePath } from '../lib/i18n/paths';
import { refreshPushRegistration } from '../lib/push';
import { localStore, StorageKey } from '../lib/storage';
import { effectiveRail, useDeviceClass, useRailStore } from './railStore';
import { LegalUpdateNotice } from './LegalUpdateNotice';
import { LaunchCampaignProvider, LaunchPromoPill } from './launchPromo';
import { Rail } from './Rail';
import { ShellContext, type ShellContextValue } from './ShellContext';
import { ShellHeader } from './ShellHeader';
import { readSiteBanner, useSiteBanner, useUnreadCounts } from './shellQueries';
import { activeNavItem, headerTitleKey, isImmersive, isStorefrontListing, youActive } from './shellPaths';
import { useShellTexts } from './shellTexts';
import { SiteBanner } from './SiteBanner';
import { useUserSocket } from './socket/useUserSocket';
import { TabBar } from './TabBar';

function useHtmlClass(name: string) {
  useEffect(() => {
    document.documentElement.classList.add(name);
    return () => document.documentElement.classList.remove(name);
  }, [name]);
}

/** 6 s after sign-in, a stored push registration is brought up to date. */
function usePushRefresh(userId: number | null) {
  useEffect(() => {
    if (userId === null || !localStore.get(StorageKey.webPush)) return;
    const timer = setTimeout(() => void refreshPushRegistration().catch(() => undefined), 6000);
    return () => clearTimeout(timer);
  }, [userId]);
}

function currentGameOf(path: string, param: string | undefined): string | null {
  const m = /^\/(create|studio)\/([^/]+)/.exec(path);
  return param ?? (m ? decodeURIComponent(m[2]) : null);
}

export default function SignedInShell({ children }: { children: ReactNode }) {
  const t = useShellTexts();
  const { user } = useAuth();
  const { pathname } = useLocation();
  const { gameId } = useParams();
  const path = splitLanguagePath(pathname).rest || '/';
  const device = useDeviceClass();
  const stored = useRailStore((s) => s.collapsed);
  const [pageTitle, setPageTitle] = useState<string | null>(null);
  const [headerOverlay, setHeaderOverlay] = useState(false);
  const [railForced, setRailForced] = useState(false);
  const [suppressCount, setSuppressCount] = useState(0);
  const rail = effectiveRail(device, stored, railForced);
  useHtmlClass('dash-b');
  usePushRefresh(user?.id ?? null);
  useUserSocket(user?.id ?? null);
  const unread = useUnreadCounts();
  const bannerQuery = useSiteBanner(user?.site_banner, !!user);
  const banner = readSiteBanner(bannerQuery.data);

  const suppressRef = useRef(setSuppressCount);
  const context = useMemo<ShellContextValue>(
    () => ({
      setTitle: setPageTitle,
      setHeaderOverlay,
      forceRailCollapsed: setRailForced,
      suppressTabBar: () => {
        suppressRef.current((n) => n + 1);
        let done = false;
        return () => {
          if (done) return;
          done = true;
          suppressRef.current((n) => n - 1);
        };
      },
    }),
    [],
  );

  const titleKey = headerTitleKey(path);
  const title = pageTitle ?? (titleKey ? t(titleKey) : null);
  const phone = device === 'phone';
  const showTabBar = phone && !isImmersive(path);
  const total = unread.data?.total ?? 0;
  const onMainRef = useCallback((el: HTMLElement | null) => {
    if (el) el.dataset.shellMain = '';
  }, []);

  return (
    <ShellContext.Provider value={context}>
      <LaunchCampaignProvider>
        <div
          data-signed-in-shell=""
          data-device={device}
          className="min-h-screen bg-page text-fg"
          style={{ paddingTop: 'var(--site-banner-height, 0px)' }}
        >
          <SiteBanner banner={banner} />
          {rail.shown ? (
            <Rail
              rail={rail}
              forced={railForced}
              active={activeNavItem(path)}
              youActive={youActive(path, user?.username)}
              unreadTotal={total}
              currentGameId={currentGameOf(path, gameId)}
            />
          ) : null}
          <div className="flex min-h-screen flex-col transition-[padding] duration-200" style={{ paddingLeft: rail.width }}>
            <ShellHeader device={device} path={path} title={title} overlay={headerOverlay} storefrontListing={isStorefrontListing(path)} />
            <main ref={onMainRef} className={showTabBar ? 'flex-1 pb-16' : 'flex-1'}>
              {path === '/home' || path === '/dashboard' ? (
                <div className="px-6 pt-4">
                  <LaunchPromoPill />
                </div>
              ) : null}
              <MainLandmarkContext.Provider value={true}>{children}</MainLandmarkContext.Provider>
            </main>
          </div>
          {showTabBar ? <TabBar active={activeNavItem(path)} unreadTotal={total} suppressed={suppressCount > 0} /> : null}
          <LegalUpdateNotice
            tabBar={showTabBar ? 'signedIn' : 'none'}
            rail={!rail.shown ? 'none' : rail.collapsed ? 'collapsed' : 'expanded'}
            wide={!phone}
          />
        </div>
      </LaunchCampaignProvider>
    </ShellContext.Provider>
  );
}
