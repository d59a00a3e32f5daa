// A small W3C WebDriver client over fetch: just the commands the window harness uses.
// Elements travel as the protocol's element references ({[ELEMENT_KEY]: id}).

export const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {
  constructor(command, status, value) {
    super(`${command}: ${value?.error ?? `HTTP ${status}`}${value?.message ? `: ${value.message}` : ''}`);
    this.name = 'WebDriverError';
    this.code = value?.error ?? null;
  }
}

export class WebDriverSession {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  /** Opens a session on the driver at `base` (http://127.0.0.1:<port>). */
  static async create(base, capabilities = {}) {
    const value = await call(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    return new WebDriverSession(base, value.sessionId);
  }

  command(method, path, body) {
    return call(this.base, method, `/session/${this.id}${path}`, body);
  }

  navigate(url) {
    return this.command('POST', '/url', { url });
  }

  url() {
    return this.command('GET', '/url');
  }

  /** Runs a function body in the page; a returned promise is awaited. */
  execute(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  click(element) {
    return this.command('POST', `/element/${element[ELEMENT_KEY]}/click`, {});
  }

  clear(element) {
    return this.command('POST', `/element/${element[ELEMENT_KEY]}/clear`, {});
  }

  sendKeys(element, text) {
    return this.command('POST', `/element/${element[ELEMENT_KEY]}/value`, { text });
  }

  /** The view's pixels as PNG bytes. */
  async screenshot() {
    return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
  }

  /** Later commands run in the frame of this iframe element; null: the top page again. */
  switchToFrame(element) {
    return this.command('POST', '/frame', { id: element });
  }

  setTimeouts(timeouts) {
    return this.command('POST', '/timeouts', timeouts);
  }

  /** Closes the session's window (the program ends with it). */
  closeWindow() {
    return this.command('DELETE', '/window');
  }

  delete() {
    return call(this.base, 'DELETE', `/session/${this.id}`);
  }
}

export async function driverReady(base) {
  try {
    const value = await call(base, 'GET', '/status');
    return value?.ready === true;
  } catch {
    return false;
  }
}

async function call(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(120_000),
  });
  const text = await response.text();
  let parsed = null;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    throw new WebDriverError(`${method} ${path}`, response.status, { error: 'bad answer', message: text.slice(0, 200) });
  }
  if (!response.ok) throw new WebDriverError(`${method} ${path}`, response.status, parsed?.value);
  return parsed?.value ?? null;
}
