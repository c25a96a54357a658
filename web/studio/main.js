// The studio page's script entry, bundled into app.js. The page's markup, style and data elements
// are all static; the studio's start-up (engine, header, sidebar, dialogs, autosave) is wired in
// from here as its modules arrive. Until then the page starts with nothing to run.
