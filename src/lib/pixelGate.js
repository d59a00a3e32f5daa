// Decides whether the advertising pixel may start: never without analytics, never off
// the site's own hosts, never inside a frame and never for European time zones. The
// entry page runs the marked block, written into the page at build time.

/* pixel-gate:start */
var KORVEL_EU_ZONES = [
  'Africa/Ceuta',
  'America/Cayenne',
  'America/Guadeloupe',
  'America/Marigot',
  'America/Martinique',
  'America/St_Barthelemy',
  'Arctic/Longyearbyen',
  'Asia/Famagusta',
  'Asia/Nicosia',
  'Atlantic/Azores',
  'Atlantic/Canary',
  'Atlantic/Faeroe',
  'Atlantic/Faroe',
  'Atlantic/Madeira',
  'Atlantic/Reykjavik',
  'Indian/Mayotte',
  'Indian/Reunion',
  'CET',
  'EET',
  'Eire',
  'GB',
  'GB-Eire',
  'Iceland',
  'MET',
  'Poland',
  'Portugal',
  'WET',
];

function korvelIsEuropeanZone(timeZone) {
  var tz = String(timeZone || '');
  return tz.indexOf('Europe/') === 0 || KORVEL_EU_ZONES.indexOf(tz) >= 0;
}

function korvelPixelOff(env) {
  if (env.analyticsOff) return true;
  var host = String(env.hostname || '').toLowerCase();
  if ((env.siteHosts || []).indexOf(host) < 0) return true;
  if (env.framed) return true;
  return korvelIsEuropeanZone(env.timeZone);
}
/* pixel-gate:end */

/** @param {string} timeZone */
export function isEuropeanTimeZone(timeZone) {
  return korvelIsEuropeanZone(timeZone);
}

/**
 * @typedef {object} PixelEnv
 * @property {boolean} analyticsOff
 * @property {string} hostname
 * @property {readonly string[]} siteHosts the site's own hosts, with and without "www."
 * @property {boolean} framed true when the page is inside a frame (or the check threw)
 * @property {string} timeZone
 */

/**
 * @param {PixelEnv} env
 * @returns {boolean}
 */
export function pixelOff(env) {
  return korvelPixelOff(env);
}
