// Turning the preview overlay's pages: `createPagerDwell` turns a page when a pointer rests on a
// pager for a second, and animates every turn (also one asked for by a click), sliding the card
// into the pager's place while the new attachment slides in.

import { releaseMedia } from '../media/release.js';

const dwellTime = 1000;
const turnTime = 750;
const easing = 'cubic-bezier(.22,.61,.36,1)';
const slide = 80;

const maskOf = (style) => style.maskPosition || style.webkitMaskPosition || '';

/**
 * The dwell over the `overlay` element: `turn(step)` changes the page (false when it cannot) and
 * `blocked()` answers true while turns must wait. Answers { move(step, focus), reset, sync }.
 */
export function createPagerDwell({ overlay, turn, blocked, page = overlay?.ownerDocument }) {
  if (!overlay) return { move() {}, reset() {}, sync() {} };
  const win = page.defaultView ?? globalThis;
  const strip = () => overlay.querySelector('.preview-cards');

  let position = null;
  let pager = null;
  let timer = 0;
  let turning = false;
  let generation = 0;
  let animations = [];
  let outgoing = null;
  let settleTimer = 0;

  function cancelDwell() {
    clearTimeout(timer);
    timer = 0;
    pager = null;
  }

  function forget() {
    position = null;
    cancelDwell();
  }

  function stopAnimations() {
    for (const animation of animations) animation.cancel();
    animations = [];
    releaseMedia(outgoing);
    outgoing?.remove();
    outgoing = null;
    clearTimeout(settleTimer);
    settleTimer = 0;
  }

  function reset() {
    forget();
    generation += 1;
    stopAnimations();
    turning = false;
  }

  function isBlocked() {
    return !overlay.isConnected || overlay.hidden || page.visibilityState === 'hidden' || blocked();
  }

  const within = (point, box) => point.x >= box.left && point.x <= box.right && point.y >= box.top && point.y <= box.bottom;

  // Whether the point lies in the box of a pager or of anything inside one: only there can the
  // page's hit test find a pager, and that test costs a walk of the whole page (the graph too).
  function nearPager(point) {
    if (overlay.hidden || !overlay.isConnected) return false;
    for (const found of overlay.querySelectorAll('.preview-pager')) {
      if (within(point, found.getBoundingClientRect())) return true;
      for (const part of found.querySelectorAll('*')) if (within(point, part.getBoundingClientRect())) return true;
    }
    return false;
  }

  function pagerAt(point) {
    if (!nearPager(point)) return null;
    const found = page.elementFromPoint(point.x, point.y)?.closest?.('.preview-pager');
    return found && overlay.contains(found) ? found : null;
  }

  function sync() {
    if (turning || !position) return;
    const found = pagerAt(position);
    if (!found) {
      forget();
      return;
    }
    if (found !== pager) {
      clearTimeout(timer);
      timer = 0;
      pager = found;
    }
    if (!timer) timer = setTimeout(dwelt, dwellTime);
  }

  function dwelt() {
    timer = 0;
    const still = position ? pagerAt(position) : null;
    if (still && still === pager) move(Number(still.getAttribute('data-step')), false);
    else forget();
  }

  // Per element of the strip: what the turn animation starts from.
  function record(list) {
    return [...list.children].map((element) => {
      const face = element.querySelector('.preview-face');
      const style = face ? win.getComputedStyle(face) : null;
      return {
        element,
        index: element.getAttribute('data-index'),
        face,
        box: element.getBoundingClientRect(),
        opacity: style?.opacity ?? '1',
        mask: style ? maskOf(style) : '',
      };
    });
  }

  function animateTurn(list, before, step) {
    const options = { duration: turnTime, easing, fill: 'both' };
    const byIndex = new Map(before.map((entry) => [entry.index, entry]));
    for (const element of list.children) {
      const face = element.querySelector('.preview-face');
      if (!face) continue;
      const style = win.getComputedStyle(face);
      const target = { transform: 'none', opacity: style.opacity, transformOrigin: '0 0' };
      const old = byIndex.get(element.getAttribute('data-index'));
      let start;
      if (old) {
        const box = element.getBoundingClientRect();
        const scale = `scale(${old.box.width / Math.max(1, box.width)}, ${old.box.height / Math.max(1, box.height)})`;
        start = { transform: `translate(${old.box.left - box.left}px, ${old.box.top - box.top}px) ${scale}`, opacity: old.opacity, transformOrigin: '0 0' };
        if (old.mask && maskOf(style)) {
          start.maskPosition = old.mask;
          target.maskPosition = maskOf(style);
        }
      } else {
        start = { transform: `translate(${step * slide}px, 0)`, opacity: 0, transformOrigin: '0 0' };
      }
      animations.push(face.animate([start, target], options));
    }

    const leaving = before.filter((entry) => entry.element.parentNode !== list);
    if (leaving.length === 0) return;
    outgoing = page.createElement('div');
    outgoing.className = 'preview-outgoing';
    outgoing.inert = true;
    outgoing.setAttribute('aria-hidden', 'true');
    for (const { element, face, opacity, mask } of leaving) {
      element.classList.remove('preview-card', 'preview-pager');
      element.classList.add('preview-exiting');
      element.removeAttribute('data-action');
      element.tabIndex = -1;
      if (face) {
        face.style.opacity = opacity;
        if (mask) face.style.maskPosition = mask;
      }
      outgoing.append(element);
    }
    overlay.append(outgoing);
    animations.push(outgoing.animate([{ transform: 'none', opacity: 1 }, { transform: `translate(${-step * slide}px, 0)`, opacity: 0 }], options));
  }

  function move(step, focus = false) {
    cancelDwell();
    const list = strip();
    if (isBlocked() || !list?.querySelector(`:scope > .preview-pager[data-step="${step}"]`)) {
      reset();
      return;
    }
    stopAnimations();
    const animate = typeof list.animate === 'function' && !win.matchMedia?.('(prefers-reduced-motion: reduce)').matches;
    const before = animate ? record(list) : null;
    if (!turn(step)) {
      reset();
      return;
    }
    generation += 1;
    const mine = generation;
    turning = true;
    if (animate) animateTurn(list, before, step);
    if (focus) {
      const target = list.querySelector(`:scope > .preview-pager[data-step="${step}"]`) ?? list.querySelector(':scope > .preview-card');
      target?.focus({ preventScroll: true });
    }
    const settle = () => {
      if (mine !== generation) return;
      stopAnimations();
      turning = false;
      sync();
    };
    if (animations.length) Promise.allSettled(animations.map((animation) => animation.finished)).then(settle);
    else settleTimer = setTimeout(settle, turnTime);
  }

  function track(event) {
    if (event.pointerType === 'touch' || event.buttons !== 0) {
      forget();
      return;
    }
    position = { x: event.clientX, y: event.clientY };
    sync();
  }

  overlay.addEventListener('pointerenter', track);
  page.addEventListener('pointermove', track);
  overlay.addEventListener('pointerleave', forget);
  page.addEventListener('pointerdown', forget, true);
  page.addEventListener('pointercancel', forget, true);
  overlay.addEventListener('focusout', (event) => {
    if (!overlay.contains(event.relatedTarget)) forget();
  });
  page.addEventListener('visibilitychange', () => {
    if (page.visibilityState === 'hidden') reset();
  });
  for (const name of ['blur', 'resize', 'pagehide']) win.addEventListener(name, reset);

  return { move, reset, sync };
}
