#pragma once
// The two halves of the page's bridge to native code, injected into the top frame of
// app pages only.
//
// The page's half runs in the page's own script world and defines
//   window.__KORVEL_INTERNALS__ = {
//     invoke(cmd, args) -> Promise: resolves with the command's JSON answer, rejects
//                          with its error text (a plain string); `args` is an object
//                          (camelCase keys) or, for byte payloads, an ArrayBuffer or
//                          typed array,
//     listen(event, handler) -> Promise<unlisten>: `handler({event, payload})` runs
//                          for each native event of that name, in emission order.
//   }
// The native half runs in an isolated world that page scripts cannot reach; only it
// holds the message handler. The halves talk through DOM events on the document
// carrying JSON text, so frames of other origins (games) can reach neither.
#include <cstdint>
#include <string_view>

namespace korvel::gtk {

inline constexpr const char* kBridgeWorld = "korvel-bridge";
inline constexpr const char* kBridgeHandler = "korvel";
// DOM event names between the halves: request (page -> native half), reply, events.
inline constexpr std::string_view kRequestEvent = "__korvel_bridge_request";
inline constexpr std::string_view kReplyEvent = "__korvel_bridge_reply";
inline constexpr std::string_view kEventsEvent = "__korvel_bridge_events";
// An answer sent back as text on the reply's error channel starts with this mark (see
// the reply context in bridge.cpp); the native half strips it and passes the answer on.
inline constexpr const char* kReplyTextMark = "korvel-answer:";
// The newest message's script context is trusted this long after its last use.
inline constexpr int64_t kReplyContextIdleMs = 8000;

inline constexpr std::string_view kPageScript = R"JS((() => {
  if (window.top !== window || window.__KORVEL_INTERNALS__) return;
  const doc = document;
  const pending = new Map();
  const listeners = new Map();
  let nextCall = 1;
  let nextListener = 1;
  doc.addEventListener('__korvel_bridge_reply', (e) => {
    let m;
    try { m = JSON.parse(e.detail); } catch (_) { return; }
    const p = pending.get(m.id);
    if (!p) return;
    pending.delete(m.id);
    if (m.ok) p.resolve(m.value); else p.reject(String(m.error));
  });
  doc.addEventListener('__korvel_bridge_events', (e) => {
    let batch;
    try { batch = JSON.parse(e.detail); } catch (_) { return; }
    for (const [event, payload] of batch) {
      const handlers = listeners.get(event);
      if (!handlers) continue;
      for (const h of Array.from(handlers.values())) {
        try { h({ event, payload }); } catch (err) { console.error(err); }
      }
    }
  });
  const base64 = (bytes) => {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  };
  const internals = {
    invoke(cmd, args) {
      return new Promise((resolve, reject) => {
        const id = nextCall++;
        let text;
        try {
          if (args instanceof ArrayBuffer) text = JSON.stringify({ id, cmd: String(cmd), bytes: base64(new Uint8Array(args)) });
          else if (ArrayBuffer.isView(args)) text = JSON.stringify({ id, cmd: String(cmd), bytes: base64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)) });
          else text = JSON.stringify({ id, cmd: String(cmd), args: args === undefined ? {} : args });
        } catch (err) { reject(String(err)); return; }
        pending.set(id, { resolve, reject });
        doc.dispatchEvent(new CustomEvent('__korvel_bridge_request', { detail: text }));
      });
    },
    listen(event, handler) {
      if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Map());
      const id = nextListener++;
      listeners.get(name).set(id, handler);
      // The native side holds some events (launch links) until the page listens.
      const tell = (cmd) => internals.invoke(cmd, { event: name }).catch(() => {});
      tell('plugin:event|listen');
      return Promise.resolve(() => {
        const m = listeners.get(name);
        if (m && m.delete(id)) tell('plugin:event|unlisten');
      });
    },
  };
  Object.defineProperty(window, '__KORVEL_INTERNALS__', { value: Object.freeze(internals) });
})();)JS";

inline constexpr std::string_view kNativeHalfScript = R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.korvel;
  if (!handler || window.top !== window) return;
  const doc = document;
  const reply = (text) => doc.dispatchEvent(new CustomEvent('__korvel_bridge_reply', { detail: text }));
  doc.addEventListener('__korvel_bridge_request', (e) => {
    const text = e.detail;
    if (typeof text !== 'string') return;
    let id;
    try { id = JSON.parse(text).id; } catch (_) { return; }
    handler.postMessage(text).then(reply, (err) => {
      const message = String((err && err.message) || err);
      if (message.startsWith('korvel-answer:')) reply(message.slice('korvel-answer:'.length));
      else reply(JSON.stringify({ id, ok: false, error: message }));
    });
  });
  globalThis.__korvelDeliver = (batch) => doc.dispatchEvent(new CustomEvent('__korvel_bridge_events', { detail: batch }));
})();)JS";

} // namespace korvel::gtk
