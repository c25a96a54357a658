// The page-side shell object of the browser test host, loaded as the first script of every page
// the host serves. It offers the same four operations as the desktop program's injected object,
// over HTTP to the host that served the page; it leaves out the desktop's optional builtinURL, as
// the built-in example's files are the host's own static files under builtin/:
//   invoke(command, args) -> Promise: POST /invoke/NAME; resolves with the reply JSON, rejects
//     with the native message (a string);
//   assetURL(session, token) -> string: <origin>/graph-asset/SESSION/TOKEN (arguments arrive
//     percent-encoded);
//   listen(eventName, handler) -> Promise<unlisten>: one server-sent event stream (GET /events)
//     per page; resolves once the stream is open, so no later event is missed;
//   destroyWindow() -> Promise: recorded by the host (POST /test/destroy-window).
(() => {
  'use strict';
  const origin = globalThis.location.origin;
  const handlers = new Map(); // event name -> Set of handlers
  let stream = null;

  async function post(path, body) {
    let response;
    try {
      response = await fetch(origin + path, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body ?? {}),
      });
    } catch (error) {
      throw String(error?.message ?? error);
    }
    const text = await response.text();
    let value = null;
    try {
      value = text === '' ? null : JSON.parse(text);
    } catch {
      value = text;
    }
    if (response.ok) return value;
    throw typeof value === 'string' ? value : `${response.status} ${text}`;
  }

  function openStream() {
    if (!stream) {
      const source = new EventSource(origin + '/events');
      const opened = new Promise((resolve, reject) => {
        source.addEventListener('open', resolve, { once: true });
        source.addEventListener('error', () => {
          if (source.readyState === EventSource.CLOSED) reject('The event stream could not be opened.');
        });
      });
      stream = { source, opened, names: new Set() };
      opened.catch(() => {
        stream = null;
      });
    }
    return stream;
  }

  function deliver(name, event) {
    let payload = null;
    try {
      payload = JSON.parse(event.data);
    } catch {
      return;
    }
    for (const handler of [...(handlers.get(name) ?? [])]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  }

  const shell = Object.freeze({
    invoke(command, args = {}) {
      return post(`/invoke/${encodeURIComponent(String(command))}`, args ?? {});
    },
    assetURL(session, token) {
      return `${origin}/graph-asset/${session}/${token}`;
    },
    async listen(eventName, handler) {
      if (typeof handler !== 'function') throw new TypeError('listen needs a handler function.');
      const name = String(eventName);
      const current = openStream();
      if (!current.names.has(name)) {
        current.names.add(name);
        current.source.addEventListener(name, (event) => deliver(name, event));
      }
      // Wrapped, so the same function may be subscribed twice and unsubscribed one at a time.
      const entry = (payload) => handler(payload);
      if (!handlers.has(name)) handlers.set(name, new Set());
      handlers.get(name).add(entry);
      try {
        await current.opened;
      } catch (reason) {
        handlers.get(name).delete(entry);
        throw reason;
      }
      return () => {
        handlers.get(name)?.delete(entry);
      };
    },
    async destroyWindow() {
      await post('/test/destroy-window', {});
    },
  });
  Object.defineProperty(globalThis, 'vantrelShell', { value: shell, enumerable: true });
})();
