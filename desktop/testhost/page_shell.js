// The page-side shell object of the browser test host, loaded as the first script of every page
// the host serves. It offers the same four operations as the desktop program's injected object,
// over HTTP to the host that served the page; it leaves out the desktop's optional builtinURL, as
// the built-in example's files are the host's own static files under builtin/:
//   invoke(command, args) -> Promise: POST /invoke/NAME; resolves with the reply JSON, rejects
//     with the native message (a string), in both cases only after the page's event stream has
//     brought every event the host sent before the reply (as the desktop's one channel would);
//   assetURL(session, token) -> string: <origin>/graph-asset/SESSION/TOKEN (arguments arrive
//     percent-encoded);
//   listen(eventName, handler) -> Promise<unlisten>: one server-sent event stream (GET /events)
//     per page; resolves once the stream is open, so no later event is missed;
//   destroyWindow() -> Promise: recorded by the host (POST /test/destroy-window).
(() => {
  'use strict';
  const origin = globalThis.location.origin;
  const handlers = new Map(); // event name -> Set of handlers
  // How long a reply waits at most for the events sent before it (a stream that stalls).
  const eventWaitMs = 10_000;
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
    // In the desktop program a reply never overtakes an event sent before it; here they come on two
    // connections, so the reply waits until the stream has brought those events.
    await eventsArrived(Number(response.headers.get('Vantrel-Events-Sent')));
    if (response.ok) return value;
    throw typeof value === 'string' ? value : `${response.status} ${text}`;
  }

  /** Resolves once the open stream has brought `count` events, at once without a stream. */
  function eventsArrived(count) {
    const current = stream;
    if (!current || !current.open || !Number.isSafeInteger(count) || current.received >= count) return Promise.resolve();
    return new Promise((resolve) => {
      const waiter = { count, resolve };
      waiter.timer = setTimeout(() => settle(current, waiter), eventWaitMs);
      current.waiters.add(waiter);
    });
  }

  function settle(current, waiter) {
    clearTimeout(waiter.timer);
    current.waiters.delete(waiter);
    waiter.resolve();
  }

  function onMessage(current, event) {
    const id = Number(event.lastEventId);
    if (Number.isSafeInteger(id) && id > current.received) current.received = id;
    let message = null;
    try {
      message = JSON.parse(event.data);
    } catch {
      message = null;
    }
    if (typeof message?.event === 'string') deliver(message.event, message.payload ?? null);
    for (const waiter of [...current.waiters]) if (current.received >= waiter.count) settle(current, waiter);
  }

  function openStream() {
    if (!stream) {
      const source = new EventSource(origin + '/events');
      const current = { source, open: false, received: 0, waiters: new Set() };
      current.opened = new Promise((resolve, reject) => {
        // Also after a reconnection, whose first message tells the count anew.
        source.addEventListener('open', () => {
          current.open = true;
          resolve();
        });
        source.addEventListener('error', () => {
          // A broken stream brings nothing more: no reply waits for it.
          current.open = false;
          for (const waiter of [...current.waiters]) settle(current, waiter);
          if (source.readyState === EventSource.CLOSED) reject('The event stream could not be opened.');
        });
      });
      source.addEventListener('message', (event) => onMessage(current, event));
      stream = current;
      current.opened.catch(() => {
        if (stream === current) stream = null;
      });
    }
    return stream;
  }

  function deliver(name, payload) {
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
