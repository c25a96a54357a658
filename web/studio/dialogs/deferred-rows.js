// Rows of a long list that are built only when they come near the view. An element marked
// `data-deferred` stands in, empty, for `data-deferred-rows` rows and takes their height, measured
// here from a built row: engines round a row's line box differently, so no fixed length in the
// style sheet matches it everywhere. When a stand-in comes within a view's height of the scrolling
// box, `fill` replaces it with its rows. So however the list is scrolled, no row shows empty, and
// the browser styles and lays out a few hundred elements, not thousands.

/**
 * Fills the `data-deferred` stand-ins of `list` by `fill(standIn)` as they come near the view of
 * `scroller`; `builtRow` is a row of the list's usual height. Returns the function that stops
 * watching.
 */
export function revealNearView(scroller, list, builtRow, fill) {
  const standIns = list.querySelectorAll('[data-deferred]');
  if (standIns.length === 0) return () => {};
  const height = builtRow.getBoundingClientRect().height;
  for (const standIn of standIns) standIn.style.height = `${Number(standIn.dataset.deferredRows) * height}px`;
  const observer = new IntersectionObserver(
    (entries) => {
      for (const { target, isIntersecting } of entries) {
        if (!isIntersecting) continue;
        observer.unobserve(target);
        fill(target);
      }
    },
    { root: scroller, rootMargin: `${scroller.clientHeight}px 0px` },
  );
  for (const standIn of standIns) observer.observe(standIn);
  return () => observer.disconnect();
}
