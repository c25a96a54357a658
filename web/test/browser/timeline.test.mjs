// The reveal timeline in the real studio page through the test host. This product hides every
// way into the timeline with its style sheet, so the test first adds a style override that
// shows the canvas foot, the timeline bar, the editors' reveal sections and the "▶ Reveal
// timeline demo" entry again, and then clicks them as a user would. It checks that items beyond
// the playhead are hidden, that playing shows them as the playhead passes, that ticks, next and
// previous seek, and that the markers dialog, the duration field, the future-items box and an
// editor's reveal section do their part.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { recordTitled, skip, waitFor } from './harness.mjs';
import { openStudioSession } from './studio-session.mjs';

let session;
let host;
let tab;
let problems = [];

// The demonstration graph's nodes and their reveal positions.
const demoNodes = { subject: 0, state: 20, crime: 50, victim1: 75, victim2: 90 };

const revealControls = `
  #app .canvas-foot { display: flex !important; }
  #app #reveal-timeline:not([hidden]) { display: grid !important; }
  #app .reveal-fields, #editor-dialog .reveal-fields { display: block !important; }
  #editor-dialog [data-action="create-timeline-demo"] { display: inline-flex !important; }
`;

before(async () => {
  if (skip) return;
  session = await openStudioSession();
  ({ host, tab, problems } = session);
  tab.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
  await tab.addStyleTag({ content: revealControls });
});

after(async () => {
  await session?.close();
});

/** What the bar and the picture show: progress, summary, marker, play text, shown node ids. */
const shown = () =>
  tab.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    const nodes = [...document.querySelectorAll('#graph-viewport > .graph-node')];
    return {
      progress: text('timeline-progress'),
      summary: text('timeline-summary'),
      marker: text('timeline-marker-label'),
      play: document.querySelector('[data-action="timeline-play"]').textContent,
      barHidden: document.getElementById('reveal-timeline').hidden,
      visible: nodes.filter((group) => group.style.visibility !== 'hidden').map((group) => group.getAttribute('data-id')).sort(),
    };
  });

/** The demo nodes revealed at `position`, sorted. */
const revealedAt = (position) =>
  Object.entries(demoNodes)
    .filter(([, at]) => at <= position)
    .map(([id]) => id)
    .sort();

test('the demo starts at the beginning with items beyond the playhead hidden; ticks, next and previous seek', { skip, timeout: 60_000 }, async () => {
  await tab.click('[data-action="new-graph"]');
  await tab.click('[data-action="create-timeline-demo"]');
  await tab.waitForFunction(() => document.querySelectorAll('#graph-viewport > .graph-node').length === 5);
  await waitFor(async () => !(await shown()).barHidden, 'the bar to show');

  let view = await shown();
  assert.deepEqual(view, { progress: '0%', summary: '1 / 5 nodes · 0 / 4 links', marker: '', play: 'Play', barHidden: false, visible: ['subject'] });
  const hiddenNode = await tab.evaluate(() => {
    const group = document.querySelector('.graph-node[data-id="victim2"]');
    return [group.getAttribute('aria-hidden'), group.getAttribute('tabindex')];
  });
  assert.deepEqual(hiddenNode, ['true', '-1']);
  assert.equal(await tab.evaluate(() => document.getElementById('app').classList.contains('timeline-active')), true);

  // One tick per stop (0, 20, 30, 50, 75, 90, 100); the marker ticks carry their names.
  const ticks = await tab.$$eval('#timeline-ticks button', (buttons) => buttons.map((button) => [button.dataset.at, button.getAttribute('aria-label')]));
  assert.deepEqual(ticks, [
    ['0', 'Jump to 0%'],
    ['20', 'Jump to 20%: Arrival'],
    ['30', 'Jump to 30%'],
    ['50', 'Jump to 50%: Incident'],
    ['75', 'Jump to 75%: Victims'],
    ['90', 'Jump to 90%'],
    ['100', 'Jump to 100%'],
  ]);

  await tab.click('#timeline-ticks button[data-at="50"]');
  view = await shown();
  assert.deepEqual([view.progress, view.marker, view.summary, view.visible], ['50%', 'Incident', '3 / 5 nodes · 2 / 4 links', revealedAt(50)]);

  await tab.click('[data-action="timeline-next"]');
  assert.deepEqual([(await shown()).progress, (await shown()).visible], ['75%', revealedAt(75)]);
  await tab.click('[data-action="timeline-previous"]');
  await tab.click('[data-action="timeline-previous"]');
  assert.deepEqual([(await shown()).progress, (await shown()).marker], ['30%', 'Arrival']);
  await tab.click('[data-action="timeline-start"]');
  assert.equal(await tab.locator('[data-action="timeline-previous"]').isDisabled(), true);
  assert.deepEqual(problems, []);
});

test('playing shows each item as the playhead passes it and ends on Replay', { skip, timeout: 60_000 }, async () => {
  // A short story: 5 seconds, long enough to see every step even on a loaded machine.
  await tab.fill('#timeline-duration', '5');
  await tab.press('#timeline-duration', 'Enter');
  await tab.click('[data-action="timeline-start"]');

  // Samples of the playhead as the bar shows it (to one decimal) and of the shown nodes, taken
  // by the page itself between frames until playback ends.
  const samples = await tab.evaluate(
    () =>
      new Promise((resolve) => {
        const taken = [];
        const play = document.querySelector('[data-action="timeline-play"]');
        play.click();
        const timer = setInterval(() => {
          const visible = [...document.querySelectorAll('#graph-viewport > .graph-node')]
            .filter((group) => group.style.visibility !== 'hidden')
            .map((group) => group.getAttribute('data-id'))
            .sort();
          taken.push({ progress: Number.parseFloat(document.getElementById('timeline-progress').textContent), visible, play: play.textContent });
          if (play.textContent !== 'Pause') {
            clearInterval(timer);
            resolve(taken);
          }
        }, 20);
      }),
  );
  assert.ok(samples.length > 10, `${samples.length} samples`);
  for (const sample of samples) {
    // Within a tenth of a reveal position the rounded text cannot tell.
    if (Object.values(demoNodes).some((at) => Math.abs(at - sample.progress) <= 0.1)) continue;
    assert.deepEqual(sample.visible, revealedAt(sample.progress), `at ${sample.progress}%`);
  }
  const counts = new Set(samples.map((sample) => sample.visible.length));
  assert.ok(counts.size >= 4, `the picture grew step by step: ${[...counts]}`);
  const progressValues = samples.map((sample) => sample.progress);
  assert.deepEqual(progressValues, [...progressValues].sort((a, b) => a - b), 'the playhead only moves forward');

  const view = await shown();
  assert.deepEqual([view.progress, view.play, view.visible], ['100%', 'Replay', revealedAt(100)]);
  assert.equal(await tab.locator('#timeline-duration').inputValue(), '5');
  assert.deepEqual(problems, []);
});

test('the duration field refuses a bad value and restores the stored one', { skip, timeout: 30_000 }, async () => {
  await tab.fill('#timeline-duration', '0');
  await tab.press('#timeline-duration', 'Enter');
  await waitFor(() => tab.evaluate(() => document.getElementById('toast').textContent === 'Choose a duration from 1 to 3600 seconds.'), 'the toast');
  assert.equal(await tab.evaluate(() => document.getElementById('toast').classList.contains('error')), true);
  assert.equal(await tab.locator('#timeline-duration').inputValue(), '5');
});

test('future items show faintly while paused; the markers dialog adds a marker and removes one', { skip, timeout: 60_000 }, async () => {
  await tab.click('#timeline-ticks button[data-at="20"]');
  await tab.check('#timeline-future');
  const faint = await tab.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll('#graph-viewport > .graph-node, #graph-viewport > .graph-edge')].map((group) => [
        group.getAttribute('data-id'),
        `${group.style.visibility || 'shown'} ${group.getAttribute('opacity')}`,
      ]),
    ),
  );
  assert.equal(faint.victim2, 'shown .12');
  assert.equal(faint['victim2-link'], 'shown .08');
  assert.equal(faint.state, 'shown 1');
  await tab.uncheck('#timeline-future');
  assert.equal(await tab.evaluate(() => document.querySelector('.graph-node[data-id="victim2"]').style.visibility), 'hidden');

  await tab.click('[data-action="timeline-markers"]');
  const dialog = tab.locator('#editor-dialog');
  assert.equal(await dialog.locator('h2').textContent(), 'Timeline markers');
  assert.equal(await dialog.locator('.detail-kicker').textContent(), 'REVEAL TIMELINE');
  assert.deepEqual(await dialog.locator('.timeline-marker-row span').allTextContents(), ['Arrival · 20%', 'Incident · 50%', 'Victims · 75%']);
  assert.equal(await dialog.locator('input[name="marker-at"]').inputValue(), '20');
  await dialog.locator('input[name="remove-marker"][value="1"]').check();
  await dialog.locator('input[name="marker-label"]').fill('Turning point');
  await dialog.locator('input[name="marker-at"]').fill('60');
  await dialog.locator('button[type="submit"]').click();
  await tab.waitForFunction(() => !document.getElementById('editor-dialog').open);

  const labels = await tab.$$eval('#timeline-ticks button[aria-label*=":"]', (buttons) => buttons.map((button) => button.getAttribute('aria-label')));
  assert.deepEqual(labels, ['Jump to 20%: Arrival', 'Jump to 60%: Turning point', 'Jump to 75%: Victims']);
  await tab.click('#timeline-ticks button[data-at="60"]');
  assert.deepEqual([(await shown()).marker, (await shown()).visible], ['Turning point', revealedAt(60)]);

  // The library also holds the example, and the demo graph was saved before with its own three
  // markers: wait for the demo's record with the new one.
  await tab.click('[data-action="save-graph"]');
  const timeline = await waitFor(async () => {
    try {
      const saved = (await recordTitled(host, 'Reveal timeline · fictional demo'))?.record.graph.timeline;
      return saved?.markers?.some((marker) => marker.label === 'Turning point') && saved;
    } catch {
      return false;
    }
  }, 'the saved markers');
  assert.deepEqual(timeline, { duration: 5, markers: [{ label: 'Arrival', at: 20 }, { label: 'Turning point', at: 60 }, { label: 'Victims', at: 75 }] });
  assert.deepEqual(problems, []);
});

test('selecting a hidden node seeks to it; its editor moves it earlier in the story', { skip, timeout: 60_000 }, async () => {
  await tab.click('[data-action="timeline-start"]');
  assert.match(await tab.locator('[data-select-node="victim2"] small').textContent(), / · Appears at 90%$/);
  await tab.click('[data-select-node="victim2"]');
  assert.equal((await shown()).progress, '90%');

  await tab.click('#preview-hub [data-action="open-details"]');
  const form = tab.locator('#detail-form');
  await form.locator('.reveal-fields').waitFor();
  assert.equal(await form.locator('[data-reveal-output]').textContent(), '90%');
  assert.equal(await form.locator('[data-reveal-dependency]').textContent(), 'Stays visible from this point through the end. Timing saves with this form.');
  await form.locator('[data-reveal-snap]').selectOption('20');
  assert.equal(await form.locator('[data-reveal-snap]').inputValue(), '');
  assert.equal(await form.locator('[name="revealAt"]').inputValue(), '20');
  assert.equal(await form.locator('[data-reveal-output]').textContent(), '20%');
  await tab.click('#detail-dialog button[type="submit"]');
  await tab.waitForFunction(() => !document.getElementById('detail-dialog').open);

  await tab.click('#timeline-ticks button[data-at="20"]');
  assert.deepEqual((await shown()).visible, ['state', 'subject', 'victim2']);
  const selected = () => tab.evaluate(() => document.querySelector('[data-select-node].active')?.getAttribute('data-select-node') ?? null);
  assert.equal(await selected(), 'victim2');

  // Going back before the selected node hides it and lets go of it.
  await tab.click('[data-action="timeline-start"]');
  assert.equal(await selected(), null);
  assert.equal(await tab.evaluate(() => document.getElementById('graph-preview').hidden), true);

  await tab.click('[data-action="timeline-close"]');
  const view = await shown();
  assert.deepEqual([view.barHidden, view.visible.length], [true, 5]);
  assert.equal(await tab.evaluate(() => document.getElementById('app').classList.contains('timeline-active')), false);
  assert.deepEqual(problems, []);
});

test("a link's editor explains that it waits for its endpoints and can bring them in", { skip, timeout: 60_000 }, async () => {
  // The canvas foot's toggle opens the bar again where the playhead stood.
  await tab.click('[data-action="timeline-toggle"]');
  assert.deepEqual([(await shown()).barHidden, (await shown()).progress], [false, '0%']);
  assert.equal(await tab.getAttribute('[data-action="timeline-toggle"]', 'aria-expanded'), 'true');
  // victim1 (75) -> crime (50), the link's own position 75.
  await tab.click('[data-select-node="victim1"]');
  assert.equal((await shown()).progress, '75%');
  await tab.click('#preview-hub [data-action="open-details"]');
  await tab.click('#detail-dialog [data-select-edge="victim1-link"]');
  await tab.click('#preview-hub [data-action="open-details"]');
  const form = tab.locator('#detail-form');
  await form.locator('[data-reveal-endpoints]').waitFor({ state: 'attached' });
  const explanation = () => form.locator('[data-reveal-dependency]').textContent();
  assert.equal(await explanation(), 'This link appears at 75%. Both endpoints are visible by then.');
  assert.equal(await form.locator('[data-reveal-endpoints]').isHidden(), true);

  await form.locator('[data-reveal-snap]').selectOption('30');
  assert.equal(await explanation(), 'Waiting for endpoints: this link appears at 75%, when both nodes are visible.');
  await form.locator('[data-reveal-endpoints]').click();
  assert.equal(await explanation(), 'On save, later endpoints move to 30%. This link appears at 30%.');
  assert.equal(await form.locator('[data-reveal-endpoints]').isHidden(), true);
  // Choosing another endpoint withdraws the request.
  await form.locator('[name="targetId"]').selectOption('state');
  assert.equal(await explanation(), 'Waiting for endpoints: this link appears at 75%, when both nodes are visible.');
  assert.equal(await form.locator('[data-reveal-endpoints]').isVisible(), true);
  await form.locator('[name="targetId"]').selectOption('crime');
  await form.locator('[data-reveal-endpoints]').click();
  await tab.click('#detail-dialog button[type="submit"]');
  await tab.waitForFunction(() => !document.getElementById('detail-dialog').open);

  await tab.click('#timeline-ticks button[data-at="30"]');
  const view = await shown();
  assert.deepEqual(view.visible, ['crime', 'state', 'subject', 'victim1', 'victim2']);
  // travels-to (30) and the edited link; the other two keep their own 50 and 90.
  assert.equal(view.summary, '5 / 5 nodes · 2 / 4 links');
  assert.deepEqual(problems, []);
});
