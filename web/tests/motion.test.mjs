// The browser's reduce-motion setting: with it, a screen change fades in place instead of
// sliding, and turning it off in the browser while the page is open brings the slide back.
import {describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {browserForSuite, openApp, run, dump, parseDump} from './lib/browser.mjs';

const slow = {timeout: 120000};

const settle = (ms) => new Promise((r) => setTimeout(r, ms));

// Where About's title stands 150 ms after the link is pressed, and at rest.
async function titleDuringChange(page) {
  await run(page, 'goto home\nwait 500');
  // The last "About" drawn is the new screen's title (home's own About button lies under it).
  const title = (objects) => objects.filter((o) => o.kind === 'text' && o.text === 'About').pop();
  const mid = title(parseDump(await run(page, 'tap #about\nwait 150\ndump')));
  await run(page, 'wait 1000');
  const rest = title(await dump(page));
  assert.ok(mid && rest, 'About shows its title');
  return {mid, rest};
}

describe('reduce motion in the browser', () => {
  const fresh = browserForSuite();

  test('a screen change fades in place while the browser asks for less motion', slow,
      async (t) => {
        const {page} = await fresh(t, 'phone');
        await page.emulateMediaFeatures([{name: 'prefers-reduced-motion', value: 'reduce'}]);
        await openApp(page, {clock: 'virtual', now: '2026-03-10 09:00'});

        const reduced = await titleDuringChange(page);
        assert.equal(reduced.mid.x, reduced.rest.x, 'the title slid in');
        assert.ok(reduced.mid.alpha < 1, 'the new screen did not fade in');

        await page.emulateMediaFeatures([{name: 'prefers-reduced-motion', value: 'no-preference'}]);
        // The browser tells the page of the change with its next frame.
        await settle(300);
        const moving = await titleDuringChange(page);
        assert.notEqual(moving.mid.x, moving.rest.x, 'the title stood still with motion allowed');
      });
});
