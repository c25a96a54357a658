// Checks the page-side shell object and the native channel behind it, then reports every check in
// the page title as "RESULT <json array>", and finally tries to leave the page (which the
// navigation guard refuses) and reports "STAYED" when it is still here.
const results = [];
function check(name, ok, detail = '') {
  results.push(`${ok ? 'ok' : 'FAIL'} ${name}${ok ? '' : `: ${detail}`}`);
  const item = document.createElement('li');
  item.textContent = results.at(-1);
  document.getElementById('results').append(item);
}

async function rejection(promise) {
  try {
    await promise;
    return undefined;
  } catch (reason) {
    return reason;
  }
}

async function run() {
  const shell = globalThis.vantrelShell;
  // Under Xvfb GL draws in software, so the page is painted on the CPU and its root says so.
  check('root marked as painted on the CPU', document.documentElement.dataset.painting === 'cpu',
    String(document.documentElement.dataset.painting));
  check('inline script blocked by the policy', document.title !== 'inline script ran', document.title);
  check(
    'shell object with exactly five operations',
    shell && Object.isFrozen(shell) &&
      JSON.stringify(Object.keys(shell)) === '["invoke","assetURL","builtinURL","listen","destroyWindow"]',
    JSON.stringify(shell && Object.keys(shell)),
  );

  const list = await shell.invoke('list_projects', {});
  check('list_projects answers an array', Array.isArray(list), JSON.stringify(list));
  const defaulted = await shell.invoke('list_projects');
  check('arguments default to {}', Array.isArray(defaulted), JSON.stringify(defaulted));
  check('cancel_export answers null at once', (await shell.invoke('cancel_export', { job: 'none' })) === null);

  const outside = await rejection(shell.invoke('open_devtools', {}));
  check('command outside the capability refused with a string',
    typeof outside === 'string' && outside.includes('not allowed by the capability editor'), String(outside));
  const missing = await rejection(shell.invoke('delete_project', {}));
  check('missing argument refused with a string naming it', typeof missing === 'string' && missing.includes('id'),
    String(missing));
  const badArgs = await rejection(shell.invoke('list_projects', [1, 2]));
  check('arguments that are no object refused', typeof badArgs === 'string', String(badArgs));

  const raw = JSON.parse(await globalThis.webkit.messageHandlers.vantrelShell.postMessage(
    JSON.stringify({ command: 'list_projects', args: {} })));
  check('message without the channel key refused', raw.ok === false && raw.error.includes('only to the application page'),
    JSON.stringify(raw));
  const forged = JSON.parse(await globalThis.webkit.messageHandlers.vantrelShell.postMessage(
    JSON.stringify({ key: 'guess', service: 'destroy_window' })));
  check('message with a wrong key refused', forged.ok === false, JSON.stringify(forged));

  const url = shell.assetURL('a%20b', 'c');
  check('asset URL under the loopback origin with the arguments as given',
    /^http:\/\/127\.0\.0\.1:\d+\/a%20b\/c$/.test(url), url);
  const builtinURL = shell.builtinURL('assets/a%20b/c.mp3');
  check('built-in URL under the loopback origin with the path as given',
    builtinURL === `${url.slice(0, url.indexOf('/a%20b'))}/builtin/assets/a%20b/c.mp3`, builtinURL);

  const unlisten = await shell.listen('test-event', () => {});
  check('listen resolves with an unlisten function', typeof unlisten === 'function');
  check('unlisten resolves', (await unlisten()) === null);
  const noHandler = await rejection(shell.listen('test-event'));
  check('listen without a handler refused', noHandler instanceof TypeError, String(noHandler));

  check('a new window is refused', window.open('app://localhost/index.html') === null);

  const policy = await new Promise((resolve) => {
    document.addEventListener('securitypolicyviolation', (event) => resolve(event.violatedDirective), { once: true });
    const image = new Image();
    image.src = 'https://example.invalid/picture.png';
    setTimeout(() => resolve('none'), 3000);
  });
  check('an image from the web is refused by the policy', policy.startsWith('img-src'), policy);

  document.title = `RESULT ${JSON.stringify(results)}`;
  setTimeout(() => {
    location.href = 'app://localhost/other.html';
    setTimeout(() => {
      document.title = 'STAYED';
    }, 1500);
  }, 500);
}

run().catch((error) => {
  document.title = `RESULT ${JSON.stringify([...results, `FAIL exception: ${error}`])}`;
});
