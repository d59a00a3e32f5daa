// The desktop bridge inside Chromium, over the headless bridge's WebSocket. Installed
// with addInitScript, so it exists before any page script runs (as in the program).
export function installBridgeShim(bridgeUrl) {
  let socket = null;
  let opened = null;
  let nextId = 1;
  const waiting = new Map();
  const listeners = new Map();
  function connect() {
    if (opened) return opened;
    socket = new WebSocket(bridgeUrl);
    opened = new Promise((resolve, reject) => {
      socket.onopen = () => resolve(socket);
      socket.onerror = () => reject(new Error('the desktop bridge socket failed'));
    });
    socket.onmessage = (message) => {
      const data = JSON.parse(message.data);
      if (typeof data.event === 'string') {
        for (const handler of [...(listeners.get(data.event) ?? [])]) handler({ event: data.event, payload: data.payload });
        return;
      }
      const done = waiting.get(data.id);
      if (!done) return;
      waiting.delete(data.id);
      if (data.ok) done.resolve(data.value ?? null);
      else done.reject(new Error(data.error));
    };
    return opened;
  }
  const internals = {
    async invoke(cmd, args = {}) {
      const ws = await connect();
      const id = nextId++;
      return new Promise((resolve, reject) => {
        waiting.set(id, { resolve, reject });
        ws.send(JSON.stringify({ id, cmd, args }));
      });
    },
    async listen(event, handler) {
      await connect();
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return () => set.delete(handler);
    },
  };
  Object.defineProperty(window, '__KORVEL_INTERNALS__', { value: Object.freeze(internals), configurable: false });
}
