// The rules of a video poster frame, free of the page: which moment of the video is captured,
// when the loaded frame is the one to draw, and the size of the still.

/** Entries a poster cache keeps, settled or running. */
export const posterLimit = 24;
/** Milliseconds after which a capture that has not produced its frame gives up. */
export const posterTimeout = 10_000;
/** The longer side of a poster, at most. */
export const posterSide = 480;
/** Seconds by which the shown frame may miss the target time. */
export const frameTolerance = 0.05;

/**
 * The second a poster is taken from: one second in, or half-way through a shorter video; the
 * first frame when the length is not known as a finite number.
 */
export function posterTime(duration) {
  return typeof duration === 'number' && Number.isFinite(duration) ? Math.min(1, duration / 2) : 0;
}

/**
 * Whether the video shows the target frame and can be drawn now: a target is set, no seek runs,
 * the current frame's data is there (ready state 2 or more) and the time is close to the target.
 */
export function frameReady({ target, seeking, readyState, currentTime }) {
  if (target === null || target === undefined || seeking || readyState < 2) return false;
  return Math.abs(currentTime - target) <= frameTolerance;
}

/**
 * The poster's size for a video of width x height: scaled down so the longer side is at most
 * 480 (never up), each side rounded and at least 1 pixel.
 */
export function posterSize(width, height) {
  const scale = Math.min(1, posterSide / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}
