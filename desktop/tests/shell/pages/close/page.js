// Counts "native-close-requested" events in the title ("close N PAYLOAD") and destroys the window
// at the fourth one, as the studio does when it agrees to close.
let count = 0;
const shell = globalThis.vantrelShell;
shell
  .listen('native-close-requested', (payload) => {
    count += 1;
    document.title = `close ${count} ${JSON.stringify(payload)}`;
    if (count === 4) shell.destroyWindow();
  })
  .then(() => {
    document.title = 'listening';
  });
