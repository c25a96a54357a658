// Entry of the bridge test page's bundle (built with esbuild by bridge.test.mjs): the studio's real
// bridge over the page-side shell object of the test host, with stand-ins for the presentation
// export's helpers. Every command call and its reply are recorded, so the test can see what the
// bridge sent. Outside such a page (no shell object) it does nothing.
import { createNativeBridge } from '../../studio/bridge.js';

const shell = globalThis.vantrelShell;
if (shell) {
  const calls = [];
  const recording = {
    async invoke(command, args) {
      const call = { command, args: structuredClone(args) };
      calls.push(call);
      call.reply = await shell.invoke(command, args);
      return call.reply;
    },
    assetURL: (session, token) => shell.assetURL(session, token),
    listen: (event, handler) => shell.listen(event, handler),
    destroyWindow: () => shell.destroyWindow(),
  };
  const bridge = createNativeBridge(recording, {
    presentationName: (title) => `${title}.zip`,
    checkPortablePaths: () => {},
  });
  globalThis.bridgeTest = { bridge, calls, shell };
}
