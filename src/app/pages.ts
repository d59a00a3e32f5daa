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
  PlayPage: lazyPage(() => import('../pages/PlayPage')),
  NumbersPage: lazyPage(() => import('../pages/NumbersPage')),
  WorkshopPage: lazyPage(() => import('../pages/create/WorkshopPage')),
  PlanChatPage: lazyPage(() => import('../planChat/PlanChatPage')),
  OnboardingPage: lazyPage(() => import('../pages/onboarding/OnboardingPage')),
  GuidedCreationPage: lazyPage(() => import('../pages/onboarding/firstGame/GuidedCreationPage')),
} satisfies Record<string, LazyPage<object>>;

export type PageName = keyof typeof Pages;

/** Preloads the modules of a route record that exist in this build. */
export function preloadChunks(names: readonly string[]): Promise<unknown> {
  return Promise.all(names.filter((n): n is PageName => n in Pages).map((n) => Pages[n].preload()));
}
