// The page-side shell object, injected into the application page's main frame at document start,
// before any script of the page runs. It is the page's only door to the native side and offers
// exactly five operations:
//   invoke(command, args) -> Promise: resolves with the command's JSON reply, rejects with the
//     native message (a string);
//   assetURL(session, token) -> string: the URL of a stored attachment file; both arguments come
//     already percent-encoded and are only placed under the attachment origin;
//   builtinURL(path) -> string: the URL of a file of the built-in example, served from the same
//     origin (the media player reads no custom scheme); `path` is the file's path in the example,
//     already percent-encoded segment by segment, placed under "<origin>/builtin/";
//   listen(eventName, handler) -> Promise<unlisten>: handler(payload) for each native event of
//     that name; unlisten() ends the subscription;
//   destroyWindow() -> Promise: destroys the page's window without a close request.
// The channel key is known only to this closure: the native side refuses messages without it, so
// frames inside the page cannot use the channel.
(() => {
  'use strict';
  const handler = globalThis.webkit?.messageHandlers?.['@@HANDLER@@'];
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const key = '@@KEY@@';
  const attachmentOrigin = '@@ATTACHMENT_ORIGIN@@';
  const listeners = new Map();
  let nextListener = 1;

  async function send(message) {
    message.key = key;
    const answer = parse(await post(stringify(message)));
    if (answer.ok) return answer.value;
    throw answer.error;
  }

  // Native events arrive through this function, which the native side calls with the key.
  Object.defineProperty(globalThis, '@@DELIVER@@', {
    value(callerKey, event, payload) {
      if (callerKey !== key) return;
      for (const listener of [...listeners.values()]) {
        if (listener.event !== event) continue;
        try {
          listener.handler(payload);
        } catch (error) {
          console.error(error);
        }
      }
    },
  });

  const shell = Object.freeze({
    invoke(command, args = {}) {
      return send({ command: String(command), args: args ?? {} });
    },
    assetURL(session, token) {
      return `${attachmentOrigin}/${session}/${token}`;
    },
    builtinURL(path) {
      return `${attachmentOrigin}/builtin/${path}`;
    },
    async listen(eventName, handlerFunction) {
      if (typeof handlerFunction !== 'function') throw new TypeError('listen needs a handler function.');
      const event = String(eventName);
      const id = nextListener++;
      listeners.set(id, { event, handler: handlerFunction });
      try {
        await send({ service: 'listen', event, id });
      } catch (error) {
        listeners.delete(id);
        throw error;
      }
      let active = true;
      return () => {
        if (!active) return Promise.resolve();
        active = false;
        listeners.delete(id);
        return send({ service: 'unlisten', event, id });
      };
    },
    destroyWindow() {
      return send({ service: 'destroy_window' });
    },
  });
  Object.defineProperty(globalThis, 'vantrelShell', { value: shell, enumerable: true });
})();
