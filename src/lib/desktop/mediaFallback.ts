// Media the desktop program does not carry fails on the app's own origin (it answers
// with the entry page); one retry loads it from the public site instead.
import { SITE_ORIGIN } from '../config/buildSettings';

export const desktopMediaConfig = {
  $comment: 'Folders the desktop program carries; other same-origin media is loaded from remoteOrigin.',
  remoteOrigin: SITE_ORIGIN,
  local: ['locales', 'fonts', 'logos', 'loading'] as readonly string[],
  localBudgetMb: 30,
  prefixUnits: ['landing-games', 'community-screenshots', 'game-images-textless'] as readonly string[],
};

export function rewriteMediaUrl(
  raw: string,
  base: string,
  config: { remoteOrigin: string; local: readonly string[] } = desktopMediaConfig,
): string | null {
  let url: URL;
  let baseUrl: URL;
  try {
    baseUrl = new URL(base);
    url = new URL(raw, baseUrl);
  } catch {
    return null;
  }
  if (url.protocol !== baseUrl.protocol || url.host !== baseUrl.host) return null;
  const segments = url.pathname.split('/').filter(Boolean);
  if (segments.length < 2) return null;
  if (segments[0] === 'assets' && segments.length < 3) return null;
  const unit = segments[0] === 'assets' ? `assets/${segments[1]}` : segments[0];
  if (config.local.includes(unit)) return null;
  return config.remoteOrigin.replace(/\/$/, '') + url.pathname + url.search + url.hash;
}

export function rewriteSrcset(srcset: string, base: string): string | null {
  let changed = false;
  const out = srcset
    .split(',')
    .map((c) => c.trim())
    .filter(Boolean)
    .map((candidate) => {
      const [url, ...descriptors] = candidate.split(/\s+/);
      const next = rewriteMediaUrl(url, base);
      if (next === null) return candidate;
      changed = true;
      return [next, ...descriptors].join(' ');
    });
  return changed ? out.join(', ') : null;
}

function rewriteElement(el: Element, base: string): boolean {
  let changed = false;
  const src = el.getAttribute('src');
  if (src) {
    const next = rewriteMediaUrl(src, base);
    if (next) {
      el.setAttribute('src', next);
      changed = true;
    }
  }
  const srcset = el.getAttribute('srcset');
  if (srcset) {
    const next = rewriteSrcset(srcset, base);
    if (next) {
      el.setAttribute('srcset', next);
      changed = true;
    }
  }
  return changed;
}

const MEDIA = new Set(['IMG', 'AUDIO', 'VIDEO', 'SOURCE']);

export function installMediaFallback(win: Window = window): () => void {
  const onError = (event: Event) => {
    const target = event.target as HTMLElement | null;
    if (!target || typeof target.tagName !== 'string' || !MEDIA.has(target.tagName) || !target.dataset) return;
    const el = target;
    if (el.dataset.desktopMediaRetried === '1') return;
    el.dataset.desktopMediaRetried = '1';
    const base = `${win.location.protocol}//${win.location.host}`;
    const parent = el.parentElement;
    if (el.tagName === 'IMG' && parent?.tagName === 'PICTURE') {
      for (const source of Array.from(parent.querySelectorAll('source'))) rewriteElement(source, base);
    }
    const changed = rewriteElement(el, base);
    if (el.tagName === 'SOURCE' && changed && (parent?.tagName === 'AUDIO' || parent?.tagName === 'VIDEO')) {
      (parent as HTMLMediaElement).load();
    }
  };
  win.addEventListener('error', onError, true);
  return () => win.removeEventListener('error', onError, true);
}
