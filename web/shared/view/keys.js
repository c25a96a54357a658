// What a key event means, read the same way in every engine. WebKitGTK reports Shift+Tab (its
// ISO_Left_Tab key) with the `key` "Unidentified" and the `code` "Tab", so the Tab key is known by
// its key, its code or its key code, whichever the engine filled in.

/** Whether `event` is a press of the Tab key, with or without Shift. */
export function isTabKey({ key, code, keyCode }) {
  return key === 'Tab' || code === 'Tab' || keyCode === 9;
}
