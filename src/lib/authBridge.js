// The site half of the auth bridge: a game served on its own address (a one-label
// subdomain of the site) embeds /auth-bridge.html in a hidden frame and asks it for
// the sign-in token and the guest id it cannot read itself. The page runs the marked
// block, written into it at build time; the verification of the asking origin is
// the whole security of the exchange, so an origin that fails any step gets no answer.

/* auth-bridge:start */
var KORVEL_BRIDGE_PREFIX = 'korvel-auth-bridge:';
var KORVEL_BRIDGE_TOKEN_KEY = 'auth_token';
var KORVEL_BRIDGE_GUEST_KEY = 'korvel_play_guest_device';

function korvelStartAuthBridge(win, reserved) {
  var verdicts = {};
  var loc = win.location;
  var ownHost = String(loc.hostname).toLowerCase();
  var localPage = ownHost === 'localhost' || /\.localhost$/.test(ownHost);

  function read(key) {
    try {
      return win.localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }
  function write(key, value) {
    try {
      if (value === null) win.localStorage.removeItem(key);
      else win.localStorage.setItem(key, value);
    } catch (e) {}
  }

  function labelOf(origin) {
    var url;
    try {
      url = new URL(origin);
    } catch (e) {
      return null;
    }
    if (url.origin !== origin) return null;
    if (url.protocol !== loc.protocol) return null;
    if (url.protocol !== 'https:' && !(url.protocol === 'http:' && localPage)) return null;
    var host = url.hostname.toLowerCase();
    var suffix = '.' + ownHost;
    if (host.length <= suffix.length || host.slice(-suffix.length) !== suffix) return null;
    var label = host.slice(0, -suffix.length);
    if (!/^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$/.test(label)) return null;
    if (reserved.indexOf(label) >= 0) return null;
    return label;
  }

  function verify(origin) {
    if (!verdicts[origin]) {
      var label = labelOf(origin);
      verdicts[origin] = !label
        ? Promise.resolve(false)
        : win
            .fetch('/api/play/vanity/resolve/?label=' + encodeURIComponent(label), { credentials: 'omit' })
            .then(function (r) {
              return r.ok ? r.json() : null;
            })
            .then(function (body) {
              return !!(body && body.game);
            })
            .catch(function () {
              return false;
            });
    }
    return verdicts[origin];
  }

  function handle(kind, data) {
    if (kind === 'set-token') {
      if (typeof data.token !== 'string' || !data.token) return false;
      write(KORVEL_BRIDGE_TOKEN_KEY, data.token);
    } else if (kind === 'clear-token') {
      write(KORVEL_BRIDGE_TOKEN_KEY, null);
    } else if (kind === 'forget-guest') {
      if (data.guestId && read(KORVEL_BRIDGE_GUEST_KEY) === data.guestId) write(KORVEL_BRIDGE_GUEST_KEY, null);
    } else if (kind === 'hello') {
      var id = data.guestId;
      if (!read(KORVEL_BRIDGE_GUEST_KEY) && typeof id === 'string' && /^[A-Za-z0-9_-]{8,128}$/.test(id)) {
        write(KORVEL_BRIDGE_GUEST_KEY, id);
      }
    } else {
      return false;
    }
    return true;
  }

  win.addEventListener('message', function (event) {
    var data = event.data;
    if (event.source !== win.parent || event.source === win) return;
    if (!data || typeof data.type !== 'string' || data.type.indexOf(KORVEL_BRIDGE_PREFIX) !== 0) return;
    var origin = event.origin;
    var kind = data.type.slice(KORVEL_BRIDGE_PREFIX.length);
    verify(origin).then(function (ok) {
      if (!ok || !handle(kind, data)) return;
      win.parent.postMessage(
        {
          type: KORVEL_BRIDGE_PREFIX + 'state',
          token: read(KORVEL_BRIDGE_TOKEN_KEY),
          guestId: read(KORVEL_BRIDGE_GUEST_KEY),
        },
        origin,
      );
    });
  });

  if (win.parent && win.parent !== win) win.parent.postMessage({ type: KORVEL_BRIDGE_PREFIX + 'ready' }, '*');
}
/* auth-bridge:end */

export const AUTH_BRIDGE_PREFIX = KORVEL_BRIDGE_PREFIX;

/**
 * Starts the bridge in `win` (the bridge page's window).
 * @param {Window} win
 * @param {readonly string[]} reservedLabels labels that never name a game
 */
export function startAuthBridge(win, reservedLabels) {
  korvelStartAuthBridge(win, reservedLabels);
}
