// Which of the site's own domains a page's host lies under. A game's own address is a
// subdomain of a site domain; the site's origin there is that configured domain, never
// a guess from the host's labels (a custom or deeper host would name someone else's site).
import { SITE_DOMAINS } from './buildSettings';

type HostLocation = Pick<Location, 'protocol' | 'hostname' | 'port'>;

/**
 * The site origin for a page on a game's own address: the longest configured domain the
 * host is a strict subdomain of, with the page's scheme and port; null when none.
 */
export function siteOriginAbove(loc: HostLocation, domains: readonly string[] = SITE_DOMAINS): string | null {
  const host = loc.hostname.toLowerCase().replace(/\.$/, '');
  const domain = domains
    .map((d) => d.toLowerCase())
    .filter((d) => d !== '' && host.endsWith(`.${d}`))
    .sort((a, b) => b.length - a.length)[0];
  return domain ? `${loc.protocol}//${domain}${loc.port ? `:${loc.port}` : ''}` : null;
}
