// The real desktop window against the fixture API: a stored sign-in key opens the
// signed-in home, and the sign-in form works with the keyboard and the pointer.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { SEED_KEY } from './fixture-server/model.mjs';
import { KEYS, LOOPBACK_PROGRAM } from './window/harness.mjs';

export default function home(t) {
  automationSwitch(t);
  t.test('a stored sign-in key opens the signed-in home in the window', async (w) => {
    await w.open('/home', { signedIn: true });
    assert.equal(await w.waitFor('[data-testid="signed-in-as"]', { text: 'ada' }), 'ada');
    assert.equal(await w.path(), '/home');
    await w.screenshot('window-home-signed-in');
    const me = w.fixture.requests({ method: 'GET', path: '/api/users/me/' });
    // The offline gate also probes this address, without credentials: look for the session's call.
    assert.ok(
      me.some((r) => r.headers.authorization === `Token ${SEED_KEY}`),
      'the window asked the fixture API who is signed in, with the stored key',
    );

    // The rig's guard: an address outside loopback is refused and recorded.
    const answer = await w.eval(() =>
      fetch('https://outside.example/x').then(
        () => 'answered',
        () => 'refused',
      ),
    );
    assert.equal(answer, 'refused');
    assert.deepEqual(w.takeOutsideRequests(), ['https://outside.example:443']);
  });

  t.test('signing in by typing into the form reaches the home page', async (w) => {
    await w.open('/login');
    await w.type('input[name="username"]', 'ada');
    await w.click('button[type="submit"]');
    await w.type('input[name="password"]', `correct horse${KEYS.Enter}`);
    assert.equal(await w.waitFor('[data-testid="signed-in-as"]', { text: 'ada' }), 'ada');
    assert.equal(await w.path(), '/home');
    const login = w.fixture.requests({ method: 'POST', path: '/api/auth/login/' });
    assert.equal(login.length, 1);
    assert.equal(login[0].status, 200);
    const key = await w.eval(() => localStorage.getItem('auth_token'));
    assert.match(key, /^[0-9a-f]{40}$/);
    assert.notEqual(key, SEED_KEY);
  });
}

function automationSwitch(t) {
  t.test('the automation switch takes only a 127.0.0.1 endpoint', async () => {
    const refused = [undefined, '', '0.0.0.0:9222', 'localhost:9222', '127.0.0.1:0', '127.0.0.1:65536', '127.0.0.1:92x', '127.0.0.10:9222'];
    for (const endpoint of refused) {
      const env = { ...process.env };
      if (endpoint === undefined) delete env.WEBKIT_INSPECTOR_SERVER;
      else env.WEBKIT_INSPECTOR_SERVER = endpoint;
      const run = spawnSync(LOOPBACK_PROGRAM, ['--automation'], { env, encoding: 'utf8', timeout: 20_000 });
      assert.equal(run.status, 2, `${endpoint}: ${run.stderr}`);
      assert.match(run.stderr, /--automation needs WEBKIT_INSPECTOR_SERVER=127\.0\.0\.1:<port>/);
    }
    for (const proxy of ['http://10.0.0.1:3128', 'https://127.0.0.1:3128', 'http://localhost:3128']) {
      const env = { ...process.env, WEBKIT_INSPECTOR_SERVER: '127.0.0.1:9222', KORVEL_TEST_PROXY: proxy };
      const run = spawnSync(LOOPBACK_PROGRAM, ['--automation'], { env, encoding: 'utf8', timeout: 20_000 });
      assert.equal(run.status, 2, `${proxy}: ${run.stderr}`);
      assert.match(run.stderr, /KORVEL_TEST_PROXY must be http:\/\/127\.0\.0\.1:<port>/);
    }
  });
}
