// Takes a sign-in token out of an /oauth-callback address before anything else can
// read the address (analytics record full URLs). The entry page's first inline script is the
// marked block, written into the page at build time.

/* oauth-scrub:start */
function korvelScrubOAuthToken(win) {
  var loc = win.location;
  if (!/^(?:\/[a-z]{2}(?:-[A-Za-z]{2})?)?\/oauth-callback\/?$/.test(loc.pathname)) return null;
  var params = new URLSearchParams(loc.search);
  var token = params.get('token');
  if (!token) return null;
  win.__KORVEL_OAUTH_TOKEN = token;
  try {
    win.sessionStorage.setItem('korvel_oauth_token', token);
  } catch (e) {}
  params.delete('token');
  var rest = params.toString();
  try {
    win.history.replaceState(win.history.state, '', loc.pathname + (rest ? '?' + rest : '') + loc.hash);
  } catch (e) {}
  return token;
}
/* oauth-scrub:end */

/**
 * @param {Window} win
 * @returns {string | null} the token taken out of the address, if any
 */
export function scrubOAuthToken(win) {
  return korvelScrubOAuthToken(win);
}
