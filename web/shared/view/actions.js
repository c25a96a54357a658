// The engine's part of the page's click delegation. Each module of the engine registers the
// actions whose operations it provides; `handleAction` answers whether it took the action.

export function createActions() {
  const table = new Map();
  return {
    /** Adds actions: name -> function (element). */
    register(entries) {
      for (const [name, run] of Object.entries(entries)) table.set(name, run);
    },
    handleAction(name, element) {
      const run = table.get(name);
      if (!run) return false;
      run(element);
      return true;
    },
  };
}
