// Every built page as a lazy module with a preload operation.
import { lazyPage, type LazyPage } from '../lib/chunkReload';

export const Pages = {
  LoginPage: lazyPage(() => import('../pages/LoginPage')),
  RegisterPage: lazyPage(() => import('../pages/RegisterPage')),
  ForgotPasswordPage: lazyPage(() => import('../pages/ForgotPasswordPage')),
  ResetPasswordPage: lazyPage(() => import('../pages/ResetPasswordPage')),
  VerifyEmailPage: lazyPage(() => import('../pages/VerifyEmailPage')),
  CheckEmailPage: lazyPage(() => import('../pages/CheckEmailPage')),
  OAuthCallbackPage: lazyPage(() => import('../pages/OAuthCallbackPage')),
  HomePage: lazyPage(() => import('../pages/HomePage')),
  NotFoundPage: lazyPage(() => import('../components/NotFoundPage')),
  StudioPage: lazyPage(() => import('../pages/studio/StudioPage')),
  DevicesAppsPage: lazyPage(() => import('../pages/DevicesAppsPage')),
  MyUploadsPage: lazyPage(() => import('../pages/uploads/MyUploadsPage')),
  SettingsHomePage: lazyPage(() => import('../pages/settings/SettingsHomePage')),
  AccountSecurityPage: lazyPage(() => import('../pages/settings/AccountSecurityPage')),
  PreferencesPage: lazyPage(() => import('../pages/settings/PreferencesPage')),
  NotificationsSettingsPage: lazyPage(() => import('../pages/settings/NotificationsSettingsPage')),
  PrivacySettingsPage: lazyPage(() => import('../pages/settings/PrivacySettingsPage')),
  CompanyMembersPage: lazyPage(() => import('../pages/settings/CompanyMembersPage')),
  CompanyPoliciesPage: lazyPage(() => import('../pages/settings/CompanyPoliciesPage')),
  CompanyAuditPage: lazyPage(() => import('../pages/settings/CompanyAuditPage')),
  CompanyInvitePage: lazyPage(() => import('../pages/settings/CompanyInvitePage')),
  PlayPage: lazyPage(() => import('../pages/PlayPage')),
  LaunchPage: lazyPage(() => import('../pages/LaunchPage')),
  AppHostPage: lazyPage(() => import('../pages/AppHostPage')),
  BarePage: lazyPage(() => import('../pages/BarePage')),
  NumbersPage: lazyPage(() => import('../pages/NumbersPage')),
  WorkshopPage: lazyPage(() => import('../pages/create/WorkshopPage')),
  PlanChatPage: lazyPage(() => import('../planChat/PlanChatPage')),
  OnboardingPage: lazyPage(() => import('../pages/onboarding/OnboardingPage')),
  InvitePage: lazyPage(() => import('../pages/InvitePage')),
  GuidedCreationPage: lazyPage(() => import('../pages/onboarding/firstGame/GuidedCreationPage')),
  LibraryPage: lazyPage(() => import('../pages/library/LibraryPage')),
  SavedPage: lazyPage(() => import('../pages/library/SavedPage')),
  ProfilePage: lazyPage(() => import('../pages/profile/ProfilePage')),
  AllGamesPage: lazyPage(() => import('../pages/games/AllGamesPage')),
  GameDetailPage: lazyPage(() => import('../pages/games/GameDetailPage')),
  HelpPage: lazyPage(() => import('../pages/help/HelpPage')),
  ActivityPage: lazyPage(() => import('../pages/activity/ActivityPage')),
} satisfies Record<string, LazyPage<object>>;

export type PageName = keyof typeof Pages;

/** Preloads the modules of a route record that exist in this build. */
export function preloadChunks(names: readonly string[]): Promise<unknown> {
  return Promise.all(names.filter((n): n is PageName => n in Pages).map((n) => Pages[n].preload()));
}
