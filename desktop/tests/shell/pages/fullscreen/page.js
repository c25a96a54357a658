// The button (pressed by the test, a user gesture) puts the stage into full screen, or takes it out.
// The title reports each full-screen change ("fullscreen N on|off") and each
// "native-close-requested" event ("close N PAYLOAD"), so the test can check that the menu's
// shortcuts still reach the page while it is in full screen.
const shell = globalThis.vantrelShell;
const stage = document.getElementById('stage');
let changes = 0;
let closes = 0;

document.getElementById('toggle').addEventListener('click', () => {
  const asked = document.fullscreenElement ? document.exitFullscreen() : stage.requestFullscreen();
  asked.catch((error) => {
    document.title = `refused ${error}`;
  });
});
document.addEventListener('fullscreenchange', () => {
  changes += 1;
  document.title = `fullscreen ${changes} ${document.fullscreenElement ? 'on' : 'off'}`;
});
shell
  .listen('native-close-requested', (payload) => {
    closes += 1;
    document.title = `close ${closes} ${JSON.stringify(payload)}`;
  })
  .then(() => {
    document.title = 'ready';
  });
