// The phone's screen reader in the browser: Chromium's own accessibility tree (what TalkBack
// and VoiceOver are handed) names and roles what the headless driver's `tree` lists, on home
// and on the crisis screen; a press on a mirrored button opens its screen, the mood slider moves
// through its element, and a saved mood's alert is an alert dialog that is also announced.
import {describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {join} from 'node:path';
import {browserForSuite, openApp, run, waitForEvent, events, repo} from './lib/browser.mjs';

const slow = {timeout: 120000};
const now = '2026-03-10 09:00';

// The AX role Chromium gives each element the mirror makes for a role of the tree.
const axRole = {
  button: 'button', toggle: 'button', link: 'link', heading: 'heading', text: 'paragraph',
  image: 'image', slider: 'slider', textField: 'textbox', tab: 'tab', alertDialog: 'alertdialog',
};

/// The role and name of each node of a driver's `tree`, in its order.
function parseTree(text) {
  const out = [];
  for (const line of text.split('\n')) {
    const m = /^(\w+) "((?:[^"\\]|\\.)*)"/.exec(line);
    if (m) out.push({role: m[1], name: m[2].replace(/\\n/g, '\n').replace(/\\"/g, '"')});
  }
  return out;
}

/// The headless driver's `tree` of a screen, from the desktop build's program.
function headlessTree(script) {
  const out = execFileSync(join(repo, 'build/bin/brivolen'),
      ['--headless', '--device', 'phone', '--now', now, '--script', '-'],
      {input: script + '\ntree\n', encoding: 'utf8', env: {...process.env, SDL_AUDIODRIVER: 'dummy'}});
  return parseTree(out);
}

/// What Chromium's accessibility tree holds under the mirror, in its order: the role and name
/// of each element (a paragraph's name is its text).
async function axMirror(page) {
  const cdp = await page.createCDPSession();
  try {
    const {root} = await cdp.send('DOM.getDocument', {depth: 0});
    const {nodeId} = await cdp.send('DOM.querySelector', {nodeId: root.nodeId, selector: '#brivolen-a11y'});
    assert.ok(nodeId, 'the page has no mirror');
    const {node} = await cdp.send('DOM.describeNode', {nodeId});
    const {nodes} = await cdp.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const top = nodes.find((n) => n.backendDOMNodeId === node.backendNodeId);
    assert.ok(top, 'the mirror is not in the accessibility tree');
    const textOf = (n) => (n.role?.value === 'StaticText' ? n.name?.value ?? '' :
      (n.childIds ?? []).map((c) => textOf(byId.get(c))).join(''));
    const out = [];
    const walk = (n) => {
      const role = n.role?.value;
      if (!n.ignored && role === 'paragraph') {
        out.push({role, name: textOf(n)});
        return;
      }
      if (!n.ignored && role && !['generic', 'none', 'StaticText', 'InlineTextBox'].includes(role)) {
        out.push({role, name: n.name?.value ?? ''});
      }
      for (const c of n.childIds ?? []) walk(byId.get(c));
    };
    for (const c of top.childIds ?? []) walk(byId.get(c));
    return out;
  } finally {
    await cdp.detach();
  }
}

/// The mirrored slider as Chromium exposes it: its name and spoken value. The elements follow
/// the app's next frame and the browser's tree follows them, so it is waited for a moment.
async function axSlider(page) {
  const cdp = await page.createCDPSession();
  try {
    let n;
    for (let i = 0; i < 30 && !n; i++) {
      const {nodes} = await cdp.send('Accessibility.getFullAXTree');
      n = nodes.find((x) => x.role?.value === 'slider');
      if (!n) await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(n, 'no slider in the accessibility tree');
    const property = (name) => n.properties?.find((p) => p.name === name)?.value?.value;
    // The protocol leaves the spoken value out (it reports it empty even for a plain ARIA
    // slider), so it is read where the browser takes it from.
    const valuetext = await page.evaluate(() =>
      document.querySelector('#brivolen-a11y [role=slider]')?.getAttribute('aria-valuetext'));
    return {name: n.name?.value, valuetext, min: property('valuemin'), max: property('valuemax'),
      now: n.value?.value};
  } finally {
    await cdp.detach();
  }
}

/// The tree the app has now, as the page mirrors it (the elements follow the next frame).
async function mirrorOf(page, wanted) {
  const expected = wanted.map((n) => ({role: axRole[n.role], name: n.name}));
  let got = [];
  for (let i = 0; i < 50; i++) {
    got = await axMirror(page);
    if (JSON.stringify(got) === JSON.stringify(expected)) return got;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.deepEqual(got, expected);
  return got;
}

/// Waits for the mirrored element `selector` named `name` (the page mirrors a change in the
/// frame after it), then runs `what` on it in the page; resolves to what that returns.
async function onMirrored(page, selector, name, what) {
  const found = await page.waitForFunction((s, n) =>
    [...document.querySelectorAll(`#brivolen-a11y ${s}`)].find((e) => e.textContent === n),
  {timeout: 5000}, selector, name).catch(() => null);
  assert.ok(found, `no mirrored ${selector} "${name}"`);
  return found.evaluate(what);
}

/// Activates the mirrored element named `name`, as a reader's double tap does: a click on it.
function activate(page, selector, name) {
  return onMirrored(page, selector, name, (el) => el.click());
}

describe('the screen reader in the browser', () => {
  const fresh = browserForSuite();

  test('Chromium reads home and the crisis screen as the headless tree lists them', slow, async (t) => {
    const {page} = await fresh(t, 'phone');
    await openApp(page, {now, clock: 'virtual'});
    await run(page, 'wait 1000');

    const home = headlessTree('wait 6000');
    for (const name of ['My Wellbeing', 'Stress', 'Anxiety', 'Depression', 'Crisis Support', 'Our Trust',
      'Play the Game', 'Relax']) {
      assert.ok(home.some((n) => n.role === 'button' && n.name === name), `the headless tree has no ${name}`);
    }
    await mirrorOf(page, home);

    // Pressed through its element, as a reader presses it.
    await activate(page, 'button', 'Crisis Support');
    await run(page, 'wait 1500');
    await waitForEvent(page, /^scene: crisis$/);
    await mirrorOf(page, headlessTree('wait 6000\ntap "Crisis Support"\nwait 1500'));
  });

  test('keys reach the app once whether the page\'s focus is on the canvas or on an element', slow,
      async (t) => {
        const {page} = await fresh(t, 'phone');
        await openApp(page, {now, clock: 'virtual'});
        await run(page, 'wait 1000');
        await page.focus('#canvas');
        // The first Tab on the canvas moves the app's ring, and the page's focus follows it onto
        // its element; from there the page's focus and the app's ring move on together. Each
        // Tab is waited for until the tree shows where it went.
        for (let i = 0; i < 3; i++) {
          const before = await run(page, 'tree');
          await page.keyboard.press('Tab');
          for (let j = 0; j < 20 && (await run(page, 'wait 50\ntree')) === before; j++);
        }
        assert.match(await run(page, 'tree'), /^button "My Wellbeing" .* focused$/m);
        assert.equal(await page.evaluate(() => document.activeElement.textContent), 'My Wellbeing');
        await page.keyboard.press('Enter');
        await run(page, 'wait 1500');
        await waitForEvent(page, /^scene: wellbeing$/);
        // An element a reader or the page's focus lands on takes the app's focus; Escape there
        // is still Back.
        await run(page, 'tap #howtoClose\nwait 800');
        assert.ok(await onMirrored(page, 'button', 'Save to Calendar', (el) => {
          el.focus();
          return document.activeElement === el;
        }), 'the mirrored "Save to Calendar" takes no focus');
        await run(page, 'wait 50');
        assert.match(await run(page, 'tree'), /^button "Save to Calendar" .* focused$/m);
        await page.keyboard.press('Escape');
        await run(page, 'wait 1500\nscene');
        assert.equal((await events(page)).filter((l) => l.startsWith('scene: ')).at(-1), 'scene: home');
      });

  test('a saved mood\'s alert is an alert dialog, announced once', slow, async (t) => {
    const {page} = await fresh(t, 'phone');
    await openApp(page, {now, clock: 'virtual'});
    await run(page, 'goto wellbeing\nwait 1200\ntap #howtoClose\nwait 800');

    // The mood slider's spoken value is the mood's word; a reader's swipe down on it (an arrow
    // key on the element) moves the mood a face down, and the canvas does not take the key too.
    const slider = await axSlider(page);
    assert.equal(slider.name, 'Mood');
    assert.equal(slider.valuetext, 'So-so');
    assert.deepEqual([slider.min, slider.max, slider.now], [1, 3, 2]);
    await page.evaluate(() => {
      const el = document.querySelector('#brivolen-a11y [role=slider]');
      el.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowDown', bubbles: true}));
    });
    await run(page, 'wait 600');
    assert.match(await run(page, 'tree'), /^slider "Mood" value="Sad"/m);
    for (let i = 0; i < 20 && (await axSlider(page)).valuetext !== 'Sad'; i++) {
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.equal((await axSlider(page)).valuetext, 'Sad');

    await activate(page, 'button', 'Save to Calendar');
    await run(page, 'wait 500');
    await waitForEvent(page, /^alert: Saved \|/);
    await run(page, 'wait 100');

    let ax = await axMirror(page);
    for (let i = 0; i < 30 && !ax.some((n) => n.role === 'alertdialog'); i++) {
      await new Promise((r) => setTimeout(r, 100));
      ax = await axMirror(page);
    }
    const dialog = ax.findIndex((n) => n.role === 'alertdialog');
    assert.ok(dialog >= 0, `no alert dialog in ${JSON.stringify(ax)}`);
    assert.equal(ax[dialog].name, 'Saved');
    // Under the open alert only the alert is there to read: its message and its button.
    assert.ok(!ax.some((n) => n.name === 'Save to Calendar'), JSON.stringify(ax));
    assert.ok(ax.slice(dialog).some((n) => n.role === 'button' && n.name === 'OK'), JSON.stringify(ax));
    const said = await page.evaluate(() => ({
      live: document.getElementById('brivolen-announce')?.textContent,
      politeness: document.getElementById('brivolen-announce')?.getAttribute('aria-live'),
    }));
    assert.equal(said.politeness, 'assertive');
    assert.match(said.live, /^Saved\. Your mood today has been saved to the calendar!/);

    await activate(page, 'button', 'OK');
    await run(page, 'wait 300');
    for (let i = 0; i < 20 && (await axMirror(page)).some((n) => n.role === 'alertdialog'); i++) {
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(!(await axMirror(page)).some((n) => n.role === 'alertdialog'), 'the alert stayed');
  });
});
