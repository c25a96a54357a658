// Which viewer an attachment opens in, decided by its MIME type alone.

const imageTypes = new Set(['image/jpeg', 'image/png', 'image/webp', 'image/gif', 'image/avif', 'image/bmp']);

/**
 * "image" for the raster types every web view decodes, "video" and "audio" by their top-level
 * type, "pdf" for exactly application/pdf, and "document" for everything else, SVG included:
 * an SVG can carry script, so it is never shown inline as a picture.
 */
export function attachmentKind(mime = '') {
  const type = typeof mime === 'string' ? mime : '';
  if (imageTypes.has(type)) return 'image';
  if (type.startsWith('video/')) return 'video';
  if (type.startsWith('audio/')) return 'audio';
  if (type === 'application/pdf') return 'pdf';
  return 'document';
}
