// Acting on links of the app's own scheme inside the desktop program: the sign-in
// hand-off ("auth"), "open" of an in-app path, and any other head as a page path.
// Links select or fill a page; none of them commits anything on the user's behalf.
import type { User } from '../auth/session';
import { openPathTarget } from '../lib/desktop/useDesktopRouterHooks';
import { linkOpensStartPage } from '../lib/desktop/launchPage';
import {
  DeepLinkGate,
  LOGIN_PAGE_ERRORS,
  pageLinkPath,
  safeOpenPath,
  signInErrorKey,
  type DeepLink,
  type DeepLinkTextKey,
  type Delivery,
  parseDeepLink,
} from '../lib/desktop/deepLinks';

export interface HandoffAnswer {
  key: string;
  new?: boolean;
  provider?: string;
}

export interface DeepLinkDeps {
  /** Goes to a path under the current language prefix. */
  navigate(to: string): void;
  /** Goes to a path as it is (it carries its own language prefix). */
  navigateExact(to: string): void;
  currentPathname(): string;
  /** The address (path and query) this document was loaded at. */
  startAddress(): string | null;
  exchange(code: string): Promise<HandoffAnswer>;
  storeKey(key: string): void;
  refreshUser(): Promise<void>;
  fetchUser(): Promise<User>;
  /** True once when a desktop sign-in started in this run is still pending. */
  takeSignInPending(): boolean;
  takeReturnPath(): string | null;
  track(event: string, props?: Record<string, unknown>): void;
  toast(text: string, kind: 'plain' | 'error'): void;
  text(key: DeepLinkTextKey): string;
  log: Pick<Console, 'info' | 'error' | 'warn'>;
}

async function handleAuth(link: DeepLink, deps: DeepLinkDeps): Promise<void> {
  const code = link.params.get('code');
  const error = link.params.get('error');
  const provider = link.params.get('provider') ?? '';
  if (error !== null || !code) {
    const reason = error ?? 'missing_code';
    deps.track('Desktop OAuth Returned Error', { error: reason, provider });
    if (error !== null && LOGIN_PAGE_ERRORS.has(error)) {
      deps.navigate(`/login?error=${encodeURIComponent(error)}`);
      return;
    }
    const key = signInErrorKey(error);
    deps.toast(deps.text(key), key === 'deepLink.error.cancelled' ? 'plain' : 'error');
    deps.navigate('/login');
    return;
  }
  // A code alone never signs anyone in: only a sign-in this run started may finish.
  if (!deps.takeSignInPending()) {
    deps.log.warn('[deep-link] sign-in result ignored: no desktop sign-in is pending');
    return;
  }
  try {
    const answer = await deps.exchange(code);
    if (!answer || typeof answer.key !== 'string' || answer.key === '') throw new Error('the hand-off answer has no key');
    deps.storeKey(answer.key);
    await deps.refreshUser();
    deps.track('Desktop OAuth Completed', { provider, is_new_user: answer.new === true });
    const back = deps.takeReturnPath();
    if (back) {
      deps.navigate(back);
      return;
    }
    let welcome = answer.new === true;
    if (!welcome) {
      const user = await deps.fetchUser().catch(() => null);
      welcome = user !== null && user.has_seen_welcome === false;
    }
    deps.navigate(welcome ? '/onboarding' : '/home');
  } catch (failure) {
    deps.log.error('[deep-link] auth handoff exchange failed', failure instanceof Error ? failure.message : failure);
    deps.track('Desktop OAuth Handoff Failed');
    deps.toast(deps.text('deepLink.handoffFailed'), 'error');
    deps.navigate('/login?handoff=failed');
  }
}

export async function handleDeepLink(link: DeepLink, deps: DeepLinkDeps): Promise<void> {
  // The head only: the whole URL may carry a one-time code.
  deps.log.info(`[deep-link] received flow=${link.head || '(none)'}`);
  if (link.head === 'auth') return handleAuth(link, deps);
  if (link.head === 'open') {
    const path = safeOpenPath(link.params.get('path'));
    if (path === null) return;
    deps.track('Desktop Deep Link Opened');
    const target = openPathTarget(path, deps.currentPathname());
    if (target !== null) deps.navigateExact(target);
    return;
  }
  const page = pageLinkPath(link);
  if (page !== null) deps.navigate(page);
}

/** Routes the delivered URLs of one router: parse, the acceptance rule, then handling. */
export function createDeepLinkRouter(deps: DeepLinkDeps, gate = new DeepLinkGate(), now = () => Date.now()) {
  return (url: unknown, kind: Delivery): Promise<void> => {
    const link = parseDeepLink(url);
    if (!link) return Promise.resolve();
    if (!gate.accept(link.url, kind, now())) return Promise.resolve();
    // The window was opened at this launch link's page: handled, with nothing to repeat.
    if (kind === 'cold' && linkOpensStartPage(link, deps.startAddress())) {
      deps.log.info(`[deep-link] received flow=${link.head}`);
      return Promise.resolve();
    }
    return handleDeepLink(link, deps).catch((e) => deps.log.error('[deep-link] handling failed', e));
  };
}
