// Colours of the 3D scene: its background, and `blend3DColor`, which mixes a colour toward that
// background so that dimmed nodes and links fade into the scene instead of turning transparent.

/** The 3D scene's background, the colour that dimming mixes toward. */
export const sceneBackground = '#f3f9fc';
const background = [0xf3, 0xf9, 0xfc];
const hexColour = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i;

/**
 * The colour (#rrggbb) mixed with the scene background: each channel becomes c·w + b·(1 − w),
 * rounded half up, written as two lower-case hex digits. Other colour texts come back unchanged.
 */
export function blend3DColor(colour, weight) {
  const match = hexColour.exec(String(colour ?? ''));
  if (!match) return colour;
  const channels = match.slice(1).map((digits, index) => {
    const mixed = Math.floor(Number.parseInt(digits, 16) * weight + background[index] * (1 - weight) + 0.5);
    return Math.min(255, Math.max(0, mixed)).toString(16).padStart(2, '0');
  });
  return `#${channels.join('')}`;
}
