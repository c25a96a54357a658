// What a key event means, read the same way in every engine. WebKitGTK reports Shift+Tab (its
// ISO_Left_Tab key) with the `key` "Unidentified" and the `code` "Tab", so the Tab key is known by
// its key, its code or its key code, whichever the engine filled in.

/** Whether `event` is a press of the Tab key, with or without Shift. */
export function isTabKey({ key, code, keyCode }) {
  return key === 'Tab' || code === 'Tab' || keyCode === 9;
}

/** Whether `event` is the select-all chord (Ctrl+A, or Cmd+A). */
export function isSelectAllKey({ key, ctrlKey, metaKey, altKey, shiftKey }) {
  return (ctrlKey || metaKey) && !altKey && !shiftKey && (key === 'a' || key === 'A');
}

// The input types whose text a select-all selects.
const textInputs = new Set(['text', 'search', 'url', 'tel', 'email', 'password', 'number']);

/** Whether `element` is a field whose own text the select-all chord selects. */
export function takesTextSelection(element) {
  if (!element) return false;
  if (element.localName === 'textarea' || element.isContentEditable) return true;
  return element.localName === 'input' && textInputs.has(element.type);
}
