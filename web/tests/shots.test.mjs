// Home, the mood diary and the calendar drawn by the browser match the headless host's drawing
// of the same state at the same pixel size. Both shots and a picture of their difference are
// kept in build-web/shots/ to look at.
import {describe, test, before} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {browserForSuite, openApp, run, viewports, repo, splashMs} from './lib/browser.mjs';
import {comparePng} from './lib/png.mjs';

// A browser start, the splash and a screen's motion take seconds in real time.
const slow = {timeout: 120000};

const shots = join(repo, 'build-web/shots');
const now = '2026-03-10 09:00';
const seed = 7;
// What the screen is brought to after home's first frame, in the app's virtual time.
const states = {
  home: 'wait 1000',
  wellbeing: 'goto wellbeing\nwait 1500\ntap #howtoClose\nwait 1000',
  calendar: 'goto calendar\nwait 1500',
};
// At most this share of pixels may differ: the edges of glyphs and scaled images, drawn through
// the browser's WebGL in place of the headless host's software renderer (about 0.2% in practice;
// a moved or missing object, a stray alert or a line not drawn is more).
const allowed = 0.005;

function headlessShot(viewport, script, file) {
  const {width, height, deviceScaleFactor: k} = viewports[viewport];
  const docs = mkdtempSync(join(tmpdir(), 'brivolen-shot-'));
  try {
    execFileSync(join(repo, 'build/bin/brivolen'), ['--headless', '--device', viewport,
      '--pixels', `${width * k}x${height * k}`, '--insets', '0,0,0,0', '--docs', docs,
      '--now', now, '--seed', String(seed), '--script', '-'],
    {input: `wait ${splashMs}\n${script}\nshot ${file}\n`, stdio: ['pipe', 'ignore', 'inherit'],
      env: {...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy'}});
  } finally {
    rmSync(docs, {recursive: true, force: true});
  }
}

for (const viewport of ['phone', 'tablet']) {
  describe(`shots on a ${viewport}`, () => {
    before(() => {
      mkdirSync(shots, {recursive: true});
    });
    const fresh = browserForSuite();

    for (const [name, script] of Object.entries(states)) {
      test(`${name} draws as in the headless host`, slow, async (t) => {
        const {page} = await fresh(t, viewport);
        await openApp(page, {now, clock: 'virtual', seed});
        await run(page, script);
        // The page's loading cover fades out in real time.
        await new Promise((r) => setTimeout(r, 800));
        const web = join(shots, `${viewport}-${name}-browser.png`);
        const headless = join(shots, `${viewport}-${name}-headless.png`);
        writeFileSync(web, await page.screenshot({type: 'png'}));
        headlessShot(viewport, script, headless);
        const d = comparePng(web, headless, join(shots, `${viewport}-${name}-diff.png`));
        assert.ok(d.fraction <= allowed,
            `${(d.fraction * 100).toFixed(2)}% of ${d.width}x${d.height} pixels differ (see ${shots})`);
      });
    }
  });
}
