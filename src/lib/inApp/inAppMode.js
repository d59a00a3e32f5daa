// The mobile application announces itself with "KorvelApp/<digit>" in its user agent;
// its lean game host lives under /app-host/<game>. The entry page's analytics gate runs
// the marked block, written into the page at build time.

/* in-app-mode:start */
function korvelInAppMode(userAgent, pathname) {
  var inApp = /(?:^|\s)KorvelApp\/\d/.test(String(userAgent || ''));
  var inAppHost = inApp && /^(?:\/[a-z]{2}(?:-[A-Za-z]{2})?)?\/app-host\/[^/]+\/?$/.test(String(pathname || ''));
  return { inApp: inApp, inAppHost: inAppHost };
}
/* in-app-mode:end */

/**
 * @param {string} userAgent
 * @param {string} pathname
 * @returns {{ inApp: boolean, inAppHost: boolean }}
 */
export function inAppMode(userAgent, pathname) {
  return korvelInAppMode(userAgent, pathname);
}

/** @returns {boolean} true inside the mobile application (read once per call). */
export function isInApp() {
  return typeof navigator !== 'undefined' && korvelInAppMode(navigator.userAgent, '').inApp;
}
