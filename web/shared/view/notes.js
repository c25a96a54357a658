// An item's notes as the studio and the preview show them: the notes, then one line per property
// with a value, "key: value".

const blank = (text) => !/\S/.test(text);

/** The notes and the property lines of a node or link, the non-blank parts one empty line apart. */
export function notesWithDetails(item) {
  const properties = item?.properties && typeof item.properties === 'object' ? Object.entries(item.properties) : [];
  const lines = properties
    .filter(([, value]) => typeof value === 'string' && !blank(value))
    .map(([key, value]) => `${key}: ${value}`)
    .join('\n');
  return [String(item?.notes ?? ''), lines].filter((part) => !blank(part)).join('\n\n');
}
