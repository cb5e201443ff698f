// The keyboard in the browser: Tab moves the app's focus from control to control, Enter presses
// the focused one, and typing into a field still reaches the field, spaces included.
import {describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {browserForSuite, openApp, run, waitForScene} from './lib/browser.mjs';

const slow = {timeout: 120000};

// The keys reach the app in its next frame.
const settle = (ms) => new Promise((r) => setTimeout(r, ms));
const focusedLine = async (page) =>
  (await settle(150), await run(page, 'tree')).split('\n').find((l) => / focused( |$)/.test(l)) ?? '';

describe('the keyboard in the browser', () => {
  const fresh = browserForSuite();

  test('Tab reaches My Wellbeing, Enter opens it, and a field takes typed spaces', slow, async (t) => {
    const {page} = await fresh(t, 'phone');
    await openApp(page, {});
    await waitForScene(page, 'home');
    await page.focus('#canvas');

    await page.keyboard.press('Tab');
    assert.match(await focusedLine(page), /^button "Menu"/);
    let line = '';
    for (let i = 0; i < 12 && !/^button "My Wellbeing"/.test(line); i++) {
      await page.keyboard.press('Tab');
      line = await focusedLine(page);
    }
    assert.match(line, /^button "My Wellbeing"/);
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.match(await focusedLine(page), /^button "About"/);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await waitForScene(page, 'wellbeing');

    // The tour of a first visit closes with Escape; then a prompt opens its editor by keys.
    await page.keyboard.press('Escape');
    await run(page, 'wait 600');
    for (let i = 0; i < 12 && !/^button "I am looking forward to/.test(line); i++) {
      await page.keyboard.press('Tab');
      line = await focusedLine(page);
    }
    assert.match(line, /^button "I am looking forward to/);
    await page.keyboard.press('Enter');
    await run(page, 'wait 800');
    await page.keyboard.type('a fine day');
    await run(page, 'wait 100');
    assert.match(await run(page, 'dump'), /box "[^"]*a fine day"/);
  });
});
