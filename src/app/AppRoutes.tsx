// The route table: every address of the application, under an optional language
// segment. Pages not built yet render a placeholder with their name.
import { Suspense, type ReactNode } from 'react';
import { Navigate, Outlet, Route, Routes, useLocation, useParams, useSearchParams } from 'react-router-dom';
import { useAuth } from '../auth/AuthProvider';
import { isLanguage } from '../lib/i18n/languages';
import { splitLanguagePath } from '../lib/i18n/paths';
import PlaceholderPage from '../pages/PlaceholderPage';
import { FullPageSpinner } from '../components/pageFrame';
import { ChunkErrorBoundary } from './ErrorBoundaries';
import { RouteMountedMark } from './PrerenderReadiness';
import { isPrerender } from '../lib/prerenderReadiness';
import { LanguageHeadLinks, useRouteLanguage } from './LanguageHead';
import { CompanyGuard, RequireSignedIn, StudioGuard } from './guards';
import { LocalRedirect } from '../lib/i18n/localRedirect';
import { Pages } from './pages';
import { ShellLayoutSwitch } from './ShellLayoutSwitch';
import { SettingsSectionLayout } from '../shell/SettingsSectionLayout';
import { createTarget, legacyTarget, studioSettingsTarget, studioTabTarget } from './redirects';
import { setRouteWarmer } from '../lib/routePrefetch';
import { warmRoute } from './routePrefetch';

// The pages below prefetch their next page through lib; the page table that knows how is here.
setRouteWarmer(warmRoute);

function Outlet0({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  return (
    <ChunkErrorBoundary resetKey={pathname}>
      <Suspense fallback={<FullPageSpinner />}>
        {children}
        {isPrerender() && <RouteMountedMark />}
      </Suspense>
    </ChunkErrorBoundary>
  );
}

const P = (name: string) => <PlaceholderPage name={name} />;

function LanguageRoute() {
  const { lang } = useParams();
  const valid = lang === undefined || isLanguage(lang);
  useRouteLanguage(valid ? lang : undefined);
  if (!valid) return <Pages.NotFoundPage />;
  return (
    <>
      <LanguageHeadLinks />
      <Outlet />
    </>
  );
}

function RootRedirect() {
  const { user, loading, hasStoredKey, connectionProblem } = useAuth();
  if (loading || (hasStoredKey && !user && connectionProblem)) return <FullPageSpinner />;
  return <LocalRedirect to={user ? '/home' : '/login'} />;
}

function useRest() {
  const location = useLocation();
  return { ...location, rest: splitLanguagePath(location.pathname).rest };
}

function StudioSettingsRedirect() {
  const { gameId = '', section } = useParams();
  const { search, hash } = useLocation();
  return <LocalRedirect to={studioSettingsTarget(gameId, section, search, hash)} />;
}

function StudioTabRedirect() {
  const { gameId = '', tab = '' } = useParams();
  const { search, hash, pathname } = useLocation();
  const target = studioTabTarget(gameId, tab, search, hash);
  // The language segment "en" is written out when absent.
  const prefixed = splitLanguagePath(pathname).rest === pathname && target.includes('/settings/') ? `/en${target}` : null;
  return prefixed ? <Navigate to={prefixed} replace /> : <LocalRedirect to={target} />;
}

function CreateGameRedirect({ numbers }: { numbers: boolean }) {
  const { gameId = '' } = useParams();
  const { search, hash } = useLocation();
  return <LocalRedirect to={createTarget(gameId, search, hash, numbers)} />;
}

function LegacyRedirect() {
  const { rest, search, hash, state } = useRest();
  const target = legacyTarget(rest.replace(/(.)\/$/, '$1'), search, hash, state);
  return target ? <LocalRedirect to={target} state={state} /> : <Pages.NotFoundPage />;
}

function ShareRedirect() {
  const { gameId = '' } = useParams();
  return <LocalRedirect to={`/play/${encodeURIComponent(gameId)}`} />;
}

function MarketplaceRedirect() {
  const params = useParams();
  const { search, hash } = useLocation();
  const rest = params['*'] ? `/${params['*']}` : '';
  return <LocalRedirect to={`/play${rest}${search}${hash}`} />;
}

function PlaySearchRedirect() {
  const [params] = useSearchParams();
  const out = new URLSearchParams();
  for (const [k, v] of params) if (v.trim() !== '') out.set(k, v.trim());
  const q = out.toString();
  return <LocalRedirect to={`/play/browse${q ? `?${q}` : ''}`} />;
}

function CreateRoute() {
  const { user, hasStoredKey } = useAuth();
  if (!user && !hasStoredKey) return <LocalRedirect to="/login" />;
  return signedIn(<Pages.WorkshopPage />);
}

const signedIn = (el: ReactNode, inShell = true) => <RequireSignedIn inShell={inShell}>{el}</RequireSignedIn>;
const studio = (el: ReactNode) => <StudioGuard>{el}</StudioGuard>;
const settings = (el: ReactNode) => signedIn(<SettingsSectionLayout>{el}</SettingsSectionLayout>);

const OCCASIONS = ['games-to-play-when-bored', 'chromebook-games', 'free-games-no-download', 'games-without-ads'];

function routeChildren() {
  return (
    <>
      <Route index element={<RootRedirect />} />
      {/* The desktop program opens its window on the entry page's own address. */}
      <Route path="index.html" element={<RootRedirect />} />
      <Route path="login" element={<Pages.LoginPage />} />
      <Route path="register" element={<Pages.RegisterPage />} />
      <Route path="forgot-password" element={<Pages.ForgotPasswordPage />} />
      <Route path="reset-password/:uid/:token" element={<Pages.ResetPasswordPage />} />
      <Route path="verify-email/:key" element={<Pages.VerifyEmailPage />} />
      <Route path="check-email" element={<Pages.CheckEmailPage />} />
      <Route path="oauth-callback" element={<Pages.OAuthCallbackPage />} />
      <Route path="onboarding" element={signedIn(<Pages.OnboardingPage />, false)} />
      <Route path="onboarding/first-game" element={signedIn(<Pages.GuidedCreationPage />, false)} />
      <Route path="plan/:planId/:view?" element={signedIn(<Pages.PlanChatPage />, false)} />
      <Route path="remix-callback" element={<LocalRedirect to="/home" />} />
      <Route path="studio/:gameId?" element={studio(<Pages.StudioPage />)} />
      <Route path="studio/:gameId/media" element={studio(<Pages.StudioPage />)} />
      <Route path="studio/:gameId/canvas" element={studio(<Pages.StudioPage />)} />
      <Route path="studio/:gameId/settings" element={<StudioSettingsRedirect />} />
      <Route path="studio/:gameId/settings/:section" element={<StudioSettingsRedirect />} />
      <Route path="studio/:gameId/settings/steam" element={studio(P('GameSteamPage'))} />
      <Route path="studio/:gameId/settings/app-store" element={studio(P('GameAppStorePage'))} />
      <Route path="studio/:gameId/:tab" element={<StudioTabRedirect />} />
      <Route path="play/:gameId" element={<Pages.PlayPage />} />
      <Route path="game/:slug/play" element={<Pages.PlayPage />} />
      <Route path="invite/:token" element={<Pages.InvitePage />} />
      <Route path="invite/link/:token" element={<Pages.InvitePage />} />
      <Route path="company-invite/:token" element={<Pages.CompanyInvitePage />} />
      <Route path="bare" element={<Pages.BarePage />} />
      <Route path="launch/:gameId" element={<Pages.LaunchPage />} />
      <Route path="app-host/:gameId" element={<Pages.AppHostPage />} />
      <Route path="share/:gameId" element={<ShareRedirect />} />
      <Route path="games" element={<LocalRedirect to="/play" />} />
      <Route path="marketplace/*" element={<MarketplaceRedirect />} />
      <Route path="play/category" element={<Pages.NotFoundPage />} />
      <Route path="play/tag" element={<Pages.NotFoundPage />} />
      <Route path="play/section" element={<Pages.NotFoundPage />} />
      <Route element={<ShellLayoutSwitch />}>
        <Route path="game/:slug" element={P('GameStorePage')} />
        <Route path="help" element={<Pages.HelpPage />} />
        <Route path="u/:username" element={<Pages.ProfilePage />} />
        <Route path="explore" element={P('ExplorePage')} />
        <Route path="create" element={<CreateRoute />} />
        <Route path="play" element={P('PlayBPage')} />
        <Route path="play/category/:slug" element={P('MarketplaceCategoryPage')} />
        <Route path="play/tags" element={P('MarketplaceTagsPage')} />
        <Route path="play/tag/:slug" element={P('MarketplaceTagPage')} />
        <Route path="play/section/:key" element={P('MarketplaceSectionPage')} />
        <Route path="play/charts" element={P('MarketplaceChartsPage')} />
        <Route path="play/browse" element={P('MarketplaceBrowsePage')} />
        <Route path="play/search" element={<PlaySearchRedirect />} />
        {OCCASIONS.map((o) => (
          <Route key={o} path={`play/${o}`} element={P('OccasionPage')} />
        ))}
        {['dashboard', 'my-games', 'my-games/plans', 'favorites', 'following', 'getting-started'].map((p) => (
          <Route key={p} path={p} element={<LegacyRedirect />} />
        ))}
        <Route path="home" element={signedIn(<Pages.HomePage />)} />
        <Route path="saved" element={signedIn(<Pages.SavedPage />)} />
        <Route path="library" element={signedIn(<Pages.LibraryPage />)} />
        <Route path="activity" element={signedIn(<Pages.ActivityPage />)} />
        <Route path="numbers" element={signedIn(<Pages.NumbersPage />)} />
        <Route path="create/:gameId" element={signedIn(<CreateGameRedirect numbers={false} />)} />
        <Route path="create/:gameId/numbers" element={signedIn(<CreateGameRedirect numbers />)} />
        <Route path="settings" element={settings(<Pages.SettingsHomePage />)} />
        <Route path="settings/account" element={settings(<Pages.AccountSecurityPage />)} />
        <Route path="settings/preferences" element={settings(<Pages.PreferencesPage />)} />
        <Route path="settings/notifications" element={settings(<Pages.NotificationsSettingsPage />)} />
        <Route path="settings/privacy" element={settings(<Pages.PrivacySettingsPage />)} />
        <Route path="settings/devices" element={settings(<Pages.DevicesAppsPage />)} />
        <Route path="settings/uploads" element={settings(<Pages.MyUploadsPage />)} />
        <Route
          path="settings/company"
          element={settings(
            <CompanyGuard>
              <Pages.CompanyMembersPage />
            </CompanyGuard>,
          )}
        />
        <Route
          path="settings/company/policies"
          element={settings(<CompanyGuard adminOnly>{<Pages.CompanyPoliciesPage />}</CompanyGuard>)}
        />
        <Route path="settings/company/audit" element={settings(<CompanyGuard adminOnly>{<Pages.CompanyAuditPage />}</CompanyGuard>)} />
      </Route>
      <Route path="my-games/all" element={signedIn(<Pages.AllGamesPage />, false)} />
      <Route path="games/:gameId" element={signedIn(<Pages.GameDetailPage />, false)} />
      <Route path="admin/curation" element={signedIn(P('CurationPage'), false)} />
      <Route path="admin/godview" element={signedIn(P('GodViewPage'), false)} />
      <Route path="admin/steam-publishing" element={signedIn(P('SteamPublishingQueuePage'), false)} />
      <Route path="admin/app-store-publishing" element={signedIn(P('AppStorePublishingQueuePage'), false)} />
      <Route path="hq/*" element={P('StaffConsolePage')} />
      <Route path="*" element={<Pages.NotFoundPage />} />
    </>
  );
}

export function AppRoutes() {
  return (
    <Outlet0>
      <Routes>
        <Route path="/" element={<LanguageRoute />}>
          {routeChildren()}
        </Route>
        <Route path="/:lang" element={<LanguageRoute />}>
          {routeChildren()}
        </Route>
      </Routes>
    </Outlet0>
  );
}
