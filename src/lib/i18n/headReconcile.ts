// Keeps the document head consistent after boot. The entry page ships static canonical,
// alternate, description and social-card tags for the landing address; once the head
// manager writes its own tag of a kind, or the page moves to another path, the static
// ones go. Alternates are kept to languages the canonical page exists in, each pointing
// at the canonical path under its language's prefix.
import { DEFAULT_LANGUAGE, isLanguage, type Language } from './languages';
import { pageLanguages } from './alternates';
import { languagePrefix, splitLanguagePath } from './paths';

const STATIC_SELECTOR = [
  'link[rel="canonical"]',
  'link[rel="alternate"][hreflang]',
  'meta[name="description"]',
  'meta[property^="og:"]',
  'meta[name^="twitter:"]',
].join(',');

function kindOf(el: Element): string {
  if (el.tagName === 'LINK') return `link:${el.getAttribute('rel')}`;
  return `meta:${el.getAttribute('name') ?? el.getAttribute('property')}`;
}

function under(language: Language, rest: string) {
  const prefix = languagePrefix(language);
  return rest === '/' && prefix ? prefix : prefix + rest;
}

export interface HeadReconciler {
  /** Runs the rules now (after a route change, for example). */
  reconcile(): void;
  disconnect(): void;
}

export function installHeadReconciliation(
  doc: Document = document,
  currentPath: () => string = () => doc.location?.pathname ?? '/',
): HeadReconciler {
  const landingPath = currentPath();
  const statics = new Set<Element>(Array.from(doc.head.querySelectorAll(STATIC_SELECTOR)));
  const canonicalAtStart = doc.head.querySelector('link[rel="canonical"]')?.getAttribute('href') ?? null;
  const ogAtStart = doc.head.querySelector('meta[property="og:url"]')?.getAttribute('content') ?? null;
  // An og:url that already differed from the canonical is a deliberate share address.
  const ogFollows = ogAtStart === null || ogAtStart === canonicalAtStart;
  let busy = false;

  // Every tag of these kinds that the entry page did not write came from the head
  // manager (which, rendering through React, leaves no mark of its own on them).
  const written = (el: Element) => !statics.has(el);

  const dropStatics = (all: boolean) => {
    const managedKinds = new Set(
      Array.from(doc.head.querySelectorAll(STATIC_SELECTOR))
        .filter(written)
        .map((el) => kindOf(el)),
    );
    for (const el of Array.from(statics)) {
      if (!el.isConnected) {
        statics.delete(el);
        continue;
      }
      if (all || managedKinds.has(kindOf(el))) {
        el.remove();
        statics.delete(el);
      }
    }
  };

  const followCanonical = (canonical: string | null) => {
    if (!ogFollows || canonical === null) return;
    const og = doc.head.querySelector('meta[property="og:url"]');
    if (!og || og.hasAttribute('data-share-url')) return;
    if (og.getAttribute('content') !== canonical) og.setAttribute('content', canonical);
  };

  const fixAlternates = (canonical: string | null) => {
    const links = Array.from(doc.head.querySelectorAll('link[rel="alternate"][hreflang]'));
    const byLanguage = new Map<string, Element>();
    for (const link of links) {
      const lang = link.getAttribute('hreflang') ?? '';
      const kept = byLanguage.get(lang);
      if (!kept) byLanguage.set(lang, link);
      else if (!written(kept) && written(link)) {
        kept.remove();
        byLanguage.set(lang, link);
      } else link.remove();
    }
    if (canonical === null) return;
    let url: URL;
    try {
      url = new URL(canonical, doc.location?.href);
    } catch {
      return;
    }
    const rest = splitLanguagePath(url.pathname).rest;
    const available = pageLanguages(rest);
    const keep: Array<[Element, Language]> = [];
    for (const [hreflang, link] of byLanguage) {
      const lang = hreflang === 'x-default' ? DEFAULT_LANGUAGE : hreflang;
      if (isLanguage(lang) && available.includes(lang)) keep.push([link, lang]);
      else link.remove();
    }
    const languages = new Set(keep.map(([, lang]) => lang));
    if (languages.size < 2) {
      for (const [link] of keep) link.remove();
      return;
    }
    for (const [link, lang] of keep) {
      const href = url.origin + under(lang, rest);
      if (link.getAttribute('href') !== href) link.setAttribute('href', href);
    }
  };

  const reconcile = () => {
    if (busy) return;
    busy = true;
    try {
      dropStatics(currentPath() !== landingPath);
      const canonical = doc.head.querySelector('link[rel="canonical"]')?.getAttribute('href') ?? null;
      followCanonical(canonical);
      fixAlternates(canonical);
    } finally {
      busy = false;
    }
  };

  const observer = new MutationObserver(() => reconcile());
  observer.observe(doc.head, { childList: true, subtree: true, attributes: true, attributeFilter: ['href', 'content'] });
  return { reconcile, disconnect: () => observer.disconnect() };
}
