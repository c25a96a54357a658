// Image import for node visuals: any picture the browser can decode becomes a small PNG data URL
// (longest side at most 512 pixels, never enlarged) that passes the node-visual check.
// Offers: fitImageSize and resizeNodeImage.

import { isValidVisual, maxImageSide } from '../../shared/icons.js';

const notAnImage = 'Choose an image file, such as PNG, JPEG, WebP, GIF, or SVG.';
const notOpened = 'This image could not be opened. Try a PNG or JPEG file.';
const noCanvas = 'This browser could not resize the image.';
const tooLarge = 'This image could not be resized. Try a smaller PNG or JPEG file.';

function side(value) {
  return Number.isFinite(value) && value > 0 ? value : 0;
}

/**
 * The size an image of the given natural size is stored at: scaled down so that its larger side
 * is at most `largest`, never up; each side rounded (halves upwards) and at least 1.
 */
export function fitImageSize(width, height, largest = maxImageSide) {
  const w = side(width);
  const h = side(height);
  const larger = Math.max(w, h);
  const scaled = (value) => (larger > largest ? (value * largest) / larger : value);
  return { width: Math.max(1, Math.round(scaled(w))), height: Math.max(1, Math.round(scaled(h))) };
}

function loadImage(page, url) {
  return new Promise((resolve, reject) => {
    const image = page.createElement('img');
    image.decoding = 'async';
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(notOpened));
    image.src = url;
  });
}

function drawPng(page, image, width, height) {
  const canvas = page.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error(noCanvas);
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  try {
    context.drawImage(image, 0, 0, width, height);
    return canvas.toDataURL('image/png');
  } catch {
    // A picture that decodes but cannot be drawn or read back is refused like an oversized one.
    throw new Error(tooLarge);
  }
}

/**
 * Turns an image file into an image visual {kind, dataUrl, width, height}; rejects with a
 * message for the user when the file is not an image, cannot be decoded or drawn, or is still
 * too large as a PNG. The file's object URL is always released.
 */
export async function resizeNodeImage(file, page = globalThis.document) {
  if (!file || typeof file.type !== 'string' || !file.type.startsWith('image/')) throw new Error(notAnImage);
  const url = URL.createObjectURL(file);
  try {
    const image = await loadImage(page, url);
    const { width, height } = fitImageSize(image.naturalWidth, image.naturalHeight);
    const visual = { kind: 'image', dataUrl: drawPng(page, image, width, height), width, height };
    if (!isValidVisual(visual)) throw new Error(tooLarge);
    return visual;
  } finally {
    URL.revokeObjectURL(url);
  }
}
