// The page a launch link opens, taken before the first render. With the address set to
// that page while still at the entry, the boot preload fetches the page's code, texts
// and data (the studio's game record) beside the session check, instead of after a
// first render of the entry, the redirect it makes and the router's own link pass.
import { localizeTarget, splitLanguagePath } from '../i18n/paths';
import { DeepLinkGate, pageLinkPath, parseDeepLink } from './deepLinks';

const ENTRY = /^\/(index\.html)?$/;

export interface LaunchPageDeps {
  /** The page's path now. */
  pathname: string;
  /** The program's launch links (the answer of its get-current command). */
  current(): Promise<unknown>;
  gate?: DeepLinkGate;
  now?: number;
  log?: Pick<Console, 'info'>;
}

/**
 * The path to start at when the page is at its entry and the first launch link names a
 * page; that link then counts as handled, so the router does not open it a second time.
 * Sign-in and open links, and any later links, stay with the router, in their order.
 */
export async function takeLaunchPage({
  pathname,
  current,
  gate = new DeepLinkGate(),
  now = Date.now(),
  log = console,
}: LaunchPageDeps): Promise<string | null> {
  if (!ENTRY.test(pathname)) return null;
  let links: unknown;
  try {
    links = await current();
  } catch {
    return null;
  }
  const link = Array.isArray(links) ? parseDeepLink(links[0]) : null;
  const path = link ? pageLinkPath(link) : null;
  if (link === null || path === null || !gate.accept(link.url, 'cold', now)) return null;
  log.info(`[deep-link] received flow=${link.head}`);
  return localizeTarget(path, splitLanguagePath(pathname).language);
}
