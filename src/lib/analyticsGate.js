// Decides whether outside analytics services may start. The entry page runs the marked
// block (written into the page at build time) before any analytics code loads, and the
// application reads the same answer through this module.

/* analytics-gate:start */
function korvelFlagOn(value) {
  if (value === true || value === 1) return true;
  if (typeof value !== 'string') return false;
  var v = value.trim().toLowerCase();
  return v === '1' || v === 'true' || v === 'yes';
}

function korvelIsLocalHost(hostname) {
  var h = String(hostname || '').toLowerCase();
  if (h.charAt(0) === '[' && h.charAt(h.length - 1) === ']') h = h.slice(1, -1);
  if (h.charAt(h.length - 1) === '.') h = h.slice(0, -1);
  if (h === '' || h === 'localhost' || h === '::1' || h === '0.0.0.0') return true;
  if (/\.(localhost|test|local)$/.test(h)) return true;
  var m = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(h);
  if (!m) return false;
  var a = +m[1];
  var b = +m[2];
  return a === 127 || a === 10 || (a === 192 && b === 168) || (a === 172 && b >= 16 && b <= 31);
}

function korvelHostIn(hostname, hosts) {
  var h = String(hostname || '')
    .toLowerCase()
    .replace(/\.$/, '');
  for (var i = 0; i < hosts.length; i++) {
    var s = String(hosts[i]).toLowerCase();
    if (s && (h === s || h.slice(-(s.length + 1)) === '.' + s)) return true;
  }
  return false;
}

function korvelIsHqPath(pathname) {
  return /^(?:\/[a-z]{2}(?:-[A-Za-z]{2})?)?\/hq(?:\/|$)/.test(String(pathname || ''));
}

function korvelAnalyticsOff(env) {
  return (
    korvelIsHqPath(env.pathname) ||
    !!env.inApp ||
    !!env.desktop ||
    korvelIsLocalHost(env.hostname) ||
    korvelHostIn(env.hostname, env.stagingHosts || []) ||
    korvelFlagOn(env.windowFlag) ||
    korvelFlagOn(env.storageFlag)
  );
}
/* analytics-gate:end */

/** @param {unknown} value */
export function isFlagOn(value) {
  return korvelFlagOn(value);
}

/** @param {string} hostname */
export function isLocalDevHost(hostname) {
  return korvelIsLocalHost(hostname);
}

/**
 * @param {string} hostname
 * @param {readonly string[]} hosts
 * @returns {boolean} true when the host is one of `hosts` or a subdomain of one
 */
export function hostIn(hostname, hosts) {
  return korvelHostIn(hostname, hosts);
}

/** @param {string} pathname */
export function isHqPath(pathname) {
  return korvelIsHqPath(pathname);
}

/**
 * @typedef {object} AnalyticsEnv
 * @property {string} pathname
 * @property {string} hostname
 * @property {boolean} inApp
 * @property {boolean} desktop
 * @property {readonly string[]} stagingHosts
 * @property {unknown} [windowFlag] window.ANALYTICS_DISABLED
 * @property {unknown} [storageFlag] localStorage ANALYTICS_DISABLED
 */

/**
 * @param {AnalyticsEnv} env
 * @returns {boolean}
 */
export function analyticsOff(env) {
  return korvelAnalyticsOff(env);
}

/**
 * The decision the entry page made for this page load (false when it never ran).
 * @returns {boolean}
 */
export function isAnalyticsOff() {
  return typeof window !== 'undefined' && /** @type {any} */ (window).__KORVEL_ANALYTICS_OFF === true;
}
