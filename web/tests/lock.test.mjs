// The passcode lock in a real browser: set on the Privacy screen, it covers the app when the tab
// is hidden and when the page is loaded again, and the keyboard types its digits.
import {describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {browserForSuite, newPage, openApp, appReady, run, find, waitForEvent, waitForScene} from
  './lib/browser.mjs';

const slow = {timeout: 120000};

describe('the passcode lock on a phone', () => {
  const fresh = browserForSuite();

  test('a hidden tab locks at once, a reload opens locked, and typed digits unlock', slow,
      async (t) => {
        const {context, page} = await fresh(t, 'phone');
        await openApp(page, {now: '2026-03-10 09:00'});
        await waitForScene(page, 'home');
        await run(page, 'goto privacy\nwait 300\ntap "Turn Passcode On"\nwait 200\n' +
            'keys "2468"\ntap "OK"\nwait 300\nkeys "2468"\ntap "OK"\nwait 300');
        await waitForEvent(page, /^alert: Passcode On \|/);
        await run(page, 'alert "OK"\nwait 300');

        // Another tab in front hides the page: the lock covers the app before it is seen again.
        const other = await context.newPage();
        await other.bringToFront();
        assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
        await page.bringToFront();
        await waitForScene(page, 'lock');

        await page.keyboard.type('1111');
        await page.keyboard.press('Enter');
        await find(page, 'Wrong passcode. Try again.');
        await page.keyboard.type('2468');
        await page.keyboard.press('Enter');
        await waitForScene(page, 'privacy');

        // The hash is in the browser's storage: a new load opens on the lock.
        await page.reload({waitUntil: 'load'});
        await appReady(page, false);
        await waitForScene(page, 'lock');
      });
});
