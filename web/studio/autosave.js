// The autosave scheduler: turns edits into debounced writes, one write in flight at a time.
// Edits made during a write are written right after it; a failed write waits for the next edit
// or a forced flush; a reset makes the write in flight stale, so its outcome changes nothing.

/**
 * A scheduler over `snapshot` (the value to write; may throw), `write` (value -> promise) and
 * `onStateChange` ({dirty, status, error}), writing `delay` ms after the last change.
 */
export function createAutosave({ snapshot, write, onStateChange = () => {}, delay = 600 }) {
  let changes = 0;
  let generation = 0;
  let dirty = false;
  let status = 'idle';
  let error = null;
  let timer = null;
  let inFlight = null;
  let paused = false;

  const emit = () => onStateChange({ dirty, status, error });

  function clearTimer() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  function restartTimer() {
    clearTimer();
    if (!paused) timer = setTimeout(() => flush(), delay);
  }

  function startWrite(g, m) {
    const run = (async () => {
      await null;
      let written = false;
      try {
        await write(snapshot());
        written = true;
        if (generation === g) {
          dirty = changes !== m;
          status = dirty ? 'pending' : 'saved';
          emit();
        }
      } catch (failure) {
        if (generation === g) {
          dirty = true;
          status = 'error';
          error = failure;
          emit();
        }
      }
      inFlight = null;
      if (generation === g && dirty && changes !== m) restartTimer();
      return written;
    })();
    inFlight = run;
    return run;
  }

  // After waiting for a write: false when it was overtaken by a reset or failed; otherwise
  // another flush while edits are left, else true.
  async function settle(g, result) {
    if (generation !== g || !result) return false;
    return dirty ? flush() : true;
  }

  async function flush({ force = false } = {}) {
    clearTimer();
    if (paused) return !dirty;
    const g = generation;
    if (inFlight) return settle(g, await inFlight);
    if (!dirty && !force) return true;
    const m = changes;
    status = 'saving';
    error = null;
    emit();
    return settle(g, await startWrite(g, m));
  }

  return {
    changed() {
      changes += 1;
      dirty = true;
      error = null;
      status = inFlight ? 'saving' : 'pending';
      emit();
      restartTimer();
    },
    reset({ unsaved = false, saved = false } = {}) {
      clearTimer();
      generation += 1;
      changes += 1;
      dirty = unsaved;
      status = unsaved ? 'pending' : saved ? 'saved' : 'idle';
      error = null;
      emit();
      if (unsaved) restartTimer();
    },
    flush,
    pause() {
      paused = true;
      clearTimer();
      return inFlight ?? Promise.resolve();
    },
    resume() {
      paused = false;
      if (dirty) restartTimer();
    },
  };
}
