// Rows of a long list that are filled only when they come near the view. A row marked
// `data-deferred` is an empty stand-in at the height of a filled row, which the style sheet reads
// from `--deferred-row-height` on the list, measured here once: engines round a row's line box
// differently, so no fixed length in the style sheet matches it everywhere. The stand-ins are
// watched in runs of ten, by the first row of each: when that row comes within a view's height and
// a run's height of the scrolling box, the whole run is filled and loses the mark. So however the
// list is scrolled, no row shows empty, and the browser follows a few hundred rows, not thousands.

const runLength = 10;

/**
 * Fills the `data-deferred` rows of `list` by `fill(row)` as they come near the view of `scroller`;
 * `filledRow` is a row of the list's usual height. Returns the function that stops watching.
 */
export function revealNearView(scroller, list, filledRow, fill) {
  const rows = [...list.querySelectorAll('[data-deferred]')];
  if (rows.length === 0) return () => {};
  const runs = new Map();
  for (let at = 0; at < rows.length; at += runLength) runs.set(rows[at], rows.slice(at, at + runLength));
  const height = filledRow.getBoundingClientRect().height;
  const margin = scroller.clientHeight + runLength * height;
  list.style.setProperty('--deferred-row-height', `${height}px`);
  const observer = new IntersectionObserver(
    (entries) => {
      for (const { target, isIntersecting } of entries) {
        if (!isIntersecting) continue;
        observer.unobserve(target);
        for (const row of runs.get(target)) {
          fill(row);
          row.removeAttribute('data-deferred');
        }
      }
    },
    { root: scroller, rootMargin: `${margin}px 0px` },
  );
  for (const first of runs.keys()) observer.observe(first);
  return () => observer.disconnect();
}
