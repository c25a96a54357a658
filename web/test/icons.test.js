import { test } from 'node:test';
import assert from 'node:assert/strict';
import { icons } from 'lucide';
import {
  iconNames,
  iconRegistry,
  iconSvg,
  isIconName,
  isValidVisual,
  maxImageDataUrl,
  maxImageSide,
  searchIcons,
} from '../shared/icons.js';
import { escapeHtml } from '../shared/dom.js';

test('the catalogue has the 2,122 names of the icon set, sorted by character code', () => {
  assert.equal(Object.keys(icons).length, 2126);
  assert.equal(iconNames.length, 2122);
  assert.equal(iconRegistry.size, 2122);
  assert.equal(iconNames[0], 'aarrow-down');
  assert.equal(iconNames.at(-1), 'zoom-out');
  for (let i = 1; i < iconNames.length; i += 1) assert.ok(iconNames[i - 1] < iconNames[i], iconNames[i]);
  for (const name of iconNames) assert.match(name, /^[a-z0-9]+(-[a-z0-9]+)*$/);
});

test('catalogue names come from the export names by the naming rule alone', () => {
  const present = ['aarrow-down', 'alarge-small', 'arrow-down-az', 'axis3-d', 'axis3d', 'file-search2', 'arrow-down01',
    'alert-circle', 'circle-alert'];
  for (const name of present) assert.ok(isIconName(name), name);
  // The icon set's own file names are not catalogue names.
  for (const name of ['a-arrow-down', 'a-large-small', 'arrow-down-a-z', 'axis-3d', 'file-search-2', 'arrow-down-0-1']) {
    assert.ok(!isIconName(name), name);
  }
  // Aliases that collapse into one entry keep a drawing of the icon set.
  assert.deepEqual(iconRegistry.get('arrow-down-az'), icons.ArrowDownAz);
  assert.deepEqual(iconRegistry.get('alert-circle'), iconRegistry.get('circle-alert'));
});

test('isIconName is exact and case-sensitive', () => {
  assert.equal(isIconName('alarm-clock'), true);
  for (const name of ['Alarm-Clock', 'alarm-clock ', 'alarm-clocks', 'AlarmClock', '', 'constructor', undefined, null, 42]) {
    assert.equal(isIconName(name), false, String(name));
  }
});

test('searchIcons trims, lower-cases and joins words with hyphens', () => {
  const found = searchIcons('  Arrow   Down\t');
  assert.equal(found[0], 'aarrow-down');
  assert.deepEqual(found, iconNames.filter((name) => name.includes('arrow-down')));
  assert.ok(found.includes('arrow-down-az'));
  assert.deepEqual(searchIcons(''), [...iconNames]);
  assert.deepEqual(searchIcons('   '), [...iconNames]);
  assert.deepEqual(searchIcons('no such icon'), []);
});

test('iconSvg writes the icon as inline SVG in the given colour', () => {
  assert.equal(
    iconSvg('anchor'),
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24" fill="none" stroke="currentColor"' +
      ' stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">' +
      '<path d="M12 6v16"></path><path d="m19 13 2-1a9 9 0 0 1-18 0l2 1"></path><path d="M9 11h6"></path>' +
      '<circle cx="12" cy="4" r="2"></circle></svg>',
  );
  assert.match(iconSvg('anchor', '#ff0000'), / stroke="#ff0000" /);
  assert.match(iconSvg('anchor', `"><script>&'`), / stroke="&quot;&gt;&lt;script&gt;&amp;&#39;" /);
  // Attributes keep the icon set's order (here the size before the position).
  assert.match(iconSvg('square'), /<rect width="18" height="18" x="3" y="3" rx="2"><\/rect><\/svg>$/);
  assert.equal(iconSvg('a-arrow-down'), '');
  assert.equal(iconSvg('Anchor'), '');
});

test('escapeHtml escapes the five markup characters once each', () => {
  assert.equal(escapeHtml(`<a href="x">Tom & Jerry's</a>`), '&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;');
  assert.equal(escapeHtml('&amp;'), '&amp;amp;');
  assert.equal(escapeHtml(null), '');
  assert.equal(escapeHtml(undefined), '');
  assert.equal(escapeHtml(0), '0');
});

test('isValidVisual accepts shapes, catalogue icons and small PNG pictures with exactly their members', () => {
  assert.equal(maxImageSide, 512);
  assert.equal(maxImageDataUrl, 1_500_000);
  const prefix = 'data:image/png;base64,';
  const png = `${prefix}iVBORw0KGgo=`;
  const longest = prefix + 'A'.repeat(maxImageDataUrl - prefix.length);
  const image = (members) => ({ kind: 'image', dataUrl: png, width: 64, height: 32, ...members });
  const rows = [
    ['shape', { kind: 'shape' }, true],
    ['shape with a second key', { kind: 'shape', name: 'circle' }, false],
    ['icon', { kind: 'icon', name: 'alarm-clock' }, true],
    ['icon outside the catalogue', { kind: 'icon', name: 'alarm' }, false],
    ['icon with capitals', { kind: 'icon', name: 'Alarm-Clock' }, false],
    ['icon with a third key', { kind: 'icon', name: 'alarm-clock', color: '#ffffff' }, false],
    ['icon without name', { kind: 'icon', label: 'alarm-clock' }, false],
    ['image', image({}), true],
    ['image 512 wide with the longest data URL', image({ width: 512, dataUrl: longest }), true],
    ['image with one character too many', image({ dataUrl: `${longest}A` }), false],
    ['image 512.5 wide', image({ width: 512.5 }), false],
    ['image 0 wide', image({ width: 0 }), false],
    ['image 513 high', image({ height: 513 }), false],
    ['image width as text', image({ width: '64' }), false],
    ['JPEG data URL', image({ dataUrl: 'data:image/jpeg;base64,/9j/4AAQ' }), false],
    ['data URL with three padding characters', image({ dataUrl: `${png}==` }), false],
    ['data URL without data', image({ dataUrl: prefix }), false],
    ['image with a foreign member instead of height', { kind: 'image', dataUrl: png, width: 64, alt: 32 }, false],
    ['image with a fifth member', image({ alt: 'x' }), false],
    ['other kind', { kind: 'emoji' }, false],
    ['null', null, false],
    ['list', [{ kind: 'shape' }], false],
    ['text', 'shape', false],
  ];
  for (const [name, visual, expected] of rows) assert.equal(isValidVisual(visual), expected, name);
});
