// The page a launch link opens, taken before the first render. The program loads a
// link's page as the window's first address when it can; otherwise the page starts at
// the entry and takes the link here, so the boot preload still fetches the page's code,
// texts and data beside the session check rather than after a first render of the entry.
import { localizeTarget, splitLanguagePath } from '../i18n/paths';
import { DeepLinkGate, pageLinkPath, parseDeepLink, type DeepLink } from './deepLinks';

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

let startAddress: string | null = null;

/** Remembers the address (path and query) this document was loaded at, before the boot rewrites it. */
export function noteStartAddress(location: { pathname: string; search: string }): void {
  startAddress = location.pathname + location.search;
}

export function pageStartAddress(): string | null {
  return startAddress;
}

/**
 * True when the link names the page this document was loaded at: the program opened the
 * window there for that launch link, so routing it again would only repeat the page.
 */
export function linkOpensStartPage(link: DeepLink, start: string | null): boolean {
  const path = pageLinkPath(link);
  if (path === null || start === null) return false;
  return localizeTarget(path, splitLanguagePath(start).language) === start;
}
