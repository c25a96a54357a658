// Opens the built-in example and asks twice for attachments through the real GTK file dialog,
// reporting each answer in the title as "picked N <json>"; the test script answers the dialogs.
const shell = globalThis.vantrelShell;
(async () => {
  const opened = await shell.invoke('restore_project', {});
  for (let round = 1; round <= 2; round += 1) {
    try {
      const assets = await shell.invoke('pick_attachments', { session: opened.session });
      document.title = `picked ${round} ${JSON.stringify(assets.map((asset) => asset.name))}`;
    } catch (error) {
      document.title = `picked ${round} error ${error}`;
    }
  }
})();
