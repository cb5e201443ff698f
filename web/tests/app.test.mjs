// The web app in a real browser, in a phone and a tablet viewport: the diary survives a reload,
// a reminder's notification shows at its time, a track plays, a form reaches the back end, the
// app starts with the network off, a helpline's number is handed to the browser, and the diary's
// export is written between frames.
import {describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {browserForSuite, openApp, appReady, run, dump, find, touch, waitForEvent,
  waitForScene, events, origin, backendDb, backendBin} from './lib/browser.mjs';

// A browser start, the splash and a screen's motion take seconds in real time.
const slow = {timeout: 120000};

const settle = (ms) => new Promise((r) => setTimeout(r, ms));

for (const viewport of ['phone', 'tablet']) {
  describe(`the web app on a ${viewport}`, () => {
    // Each test in a browser context of its own: its own storage, service worker and permissions.
    const inContext = browserForSuite();
    const fresh = (t) => inContext(t, viewport);

    test('the diary is exported between frames, downloaded, and no part is left', slow,
        async (t) => {
          const {page} = await fresh(t);
          await openApp(page, {now: '2026-03-10 09:00'});
          // An empty diary has nothing to export: today's mood goes in first.
          await run(page, 'goto wellbeing 1\nwait 1200\ntap #howtoClose\nwait 800\ntap #save');
          await waitForEvent(page, /^alert: Saved \|/);
          await run(page, 'alert "OK"');
          await run(page, 'goto moodTrends');
          await waitForScene(page, 'moodTrends');
          await find(page, 'Export');
          // Export asks first for the name on the report; its own Export starts the export.
          await run(page, 'tap "Export"');
          await find(page, '#exportReport');
          const written = () => page.evaluate(() =>
            FS.readdir('/documents').filter((n) => n.startsWith('brivolen-diary-')).sort());
          // Read at once after the touch, before the next frame: the touch only starts the
          // export, and the frames that follow write it.
          const atTouch = await page.evaluate(async () => {
            await window.brivolen.run('tap #exportReport');
            return FS.readdir('/documents').filter((n) => /^brivolen-diary-.*\.(csv|pdf)$/.test(n));
          });
          assert.deepEqual(atTouch, [], 'the export was written in one go, within the touch');
          await waitForEvent(page, /^alert: Exported \| brivolen-diary-2026-03-10\.csv/);
          await waitForEvent(page, /^download: brivolen-diary-2026-03-10\.pdf$/);
          assert.deepEqual(await written(),
              ['brivolen-diary-2026-03-10.csv', 'brivolen-diary-2026-03-10.pdf']);
        });

    test('a still screen asks the browser for no frames, and a touch wakes it', slow,
        async (t) => {
          const {page} = await fresh(t);
          await openApp(page, {now: '2026-03-10 09:00'});
          await waitForScene(page, 'home');
          await settle(2000);
          const turns = () => page.evaluate(() => window.brivolen.loopTurns);
          const before = await turns();
          await settle(2000);
          const atRest = (await turns()) - before;
          assert.ok(atRest <= 2, `home at rest ran ${atRest} loop turns in 2 s`);
          await touch(page, 'My Wellbeing');
          await waitForScene(page, 'wellbeing');
          await settle(1000);
          const after = (await turns()) - before - atRest;
          // However slowly the browser draws here, the screen only came to rest on frames.
          assert.ok(after > 0, `the touch and the slide ran ${after} loop turns`);
        });

    test('a mood saved with a touch is on the calendar after a reload', slow, async (t) => {
      const {page} = await fresh(t);
      await openApp(page, {now: '2026-03-10 09:00'});
      await waitForScene(page, 'home');
      await touch(page, 'My Wellbeing');
      await waitForScene(page, 'wellbeing');
      await run(page, 'wait 1200\ntap #howtoClose\nwait 800');
      await touch(page, '#save');
      const saved = await waitForEvent(page, /^alert: Saved \|/);
      assert.match(saved, /Your mood today has been saved to the calendar!/);
      await run(page, 'alert "OK"');

      // Reloaded at once: what the app confirmed as saved is already in the browser's storage.
      await page.reload({waitUntil: 'load'});
      await appReady(page, false);
      await waitForScene(page, 'home');
      await run(page, 'goto calendar\nwait 1200');
      const objects = await dump(page);
      const day = objects.find((o) => o.kind === 'text' && o.text === '10');
      assert.ok(day, 'the calendar shows the 10th');
      const mark = objects.find((o) => o.kind === 'image' && /wellbeing\/dot\d\.png$/.test(o.file) &&
          Math.abs(o.x + o.w / 2 - (day.x + day.w / 2)) < 4 && o.y > day.y && o.y < day.y + 45);
      assert.ok(mark, `no mood mark under the 10th:\n${JSON.stringify(objects.filter((o) => o.file?.includes('dot')))}`);
    });

    test('a safety plan entry saved with a touch is on the plan after a reload', slow, async (t) => {
      const {page} = await fresh(t);
      await openApp(page, {});
      await waitForScene(page, 'home');
      await run(page, 'goto safetyPlan 5\nwait 500');
      await touch(page, '#start');
      await run(page, 'wait 300');
      await touch(page, '#add1');
      await run(page, 'wait 300\nfill "Write it here" "Not sleeping well"\nwait 100');
      await touch(page, '#save');
      await run(page, 'wait 300');

      // Reloaded at once: the plan's own file is already in the browser's storage.
      await page.reload({waitUntil: 'load'});
      await appReady(page, false);
      await waitForScene(page, 'home');
      await run(page, 'goto safetyPlan 5\nwait 800');
      const objects = await dump(page);
      assert.ok(!objects.some((o) => o.id === 'start'), 'a stored plan opens on its sections');
      assert.ok(objects.some((o) => o.kind === 'text' && o.text === 'Not sleeping well'),
          'the entry is on the plan');
    });

    test('a reminder saved with permission shows its notification at its time in the background', slow, async (t) => {
      const {context, page} = await fresh(t);
      await context.overridePermissions(origin, ['notifications']);
      // The editor offers 06:30 for a new reminder: one minute after the app's start.
      await openApp(page, {now: '2026-03-10 06:29', clock: 'virtual', seed: 1});
      await run(page, 'goto calendar\nwait 1000\ntap "10"\nwait 500\ntap #reminder\nwait 1000');
      await run(page, 'tap #save\nwait 500');
      const line = await waitForEvent(page, /^notify: \+\d+ \|/);
      const seconds = Number(/^notify: \+(\d+)/.exec(line)[1]);
      assert.ok(seconds > 0 && seconds <= 60, line);
      assert.equal(await page.evaluate(() => Notification.permission), 'granted');
      assert.deepEqual(await page.evaluate(() => window.__seen.notifications), [],
          'nothing shows before its time');

      // The person has gone to another tab when it falls: the browser shows it.
      const other = await context.newPage();
      await other.bringToFront();
      assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
      await run(page, `wait ${seconds * 1000 + 1000}`);
      const shown = await page.evaluate(() => window.__seen.notifications);
      assert.equal(shown.length, 1, JSON.stringify(shown));
      assert.match(shown[0].title + ' ' + shown[0].body, /Remind me to\.\.\./);
    });

    test('a track plays for three seconds with the audio running', slow, async (t) => {
      const {page} = await fresh(t);
      await openApp(page, {});
      await waitForScene(page, 'home');
      // Once the service worker controls the page, so that it sees the track's request.
      await page.waitForFunction(() => navigator.serviceWorker.controller, {timeout: 30000});
      await touch(page, 'Relax');
      await waitForScene(page, 'wellbeingMusic');
      // The screen opens with its intro panel, which a tap puts away once it is ready.
      await touch(page, '[ Tap to Start Unwinding ]');
      await page.waitForFunction(async () => !(await window.brivolen.run('dump')).includes('#intro'),
          {timeout: 10000, polling: 200});
      await touch(page, '#1');
      await settle(3500);
      const states = await page.evaluate(() => window.__seen.audioContexts.map((c) => c.state));
      assert.ok(states.includes('running'), `audio contexts: ${states.join(', ') || 'none'}`);
      const elapsed = await find(page, '#elapsed');
      const [m, s] = elapsed.text.split(':').map(Number);
      assert.ok(m * 60 + s >= 2, `the counter shows ${elapsed.text} after 3.5 s`);
      // The service worker keeps the track that was played, for the next play offline.
      const keptTracks = await page.evaluate(async () => {
        const urls = [];
        for (const n of (await caches.keys()).filter((n) => n.startsWith('brivolen-tracks-'))) {
          for (const r of await (await caches.open(n)).keys()) urls.push(r.url);
        }
        return urls;
      });
      assert.ok(keptTracks.some((u) => /\/tracks\/.+/.test(u)), `tracks kept: ${keptTracks}`);
    });

    test('the membership form reaches the back end and shows Submitted', slow, async (t) => {
      const {page} = await fresh(t);
      const email = `${viewport}.member@example.org`;
      await openApp(page, {});
      await waitForScene(page, 'home');
      // Once the service worker controls the page, so that the form's request passes by it.
      await page.waitForFunction(() => navigator.serviceWorker.controller, {timeout: 30000});
      await run(page, 'goto register\nwait 800');
      await run(page, `fill "Name" "Ada ${viewport}"\nfill "Email address" "${email}"\nwait 100`);
      await touch(page, 'Submit');
      await waitForEvent(page, /^alert: Submitted \|/, 20000);
      const http = (await events(page)).filter((l) => l.startsWith('http: GET'));
      assert.ok(http.some((l) => l.includes(new URL('tovik/register.php', origin).href)), http.join('\n'));
      const rows = execFileSync(backendBin, ['--list', '--database', backendDb], {encoding: 'utf8'});
      assert.ok(rows.includes(email), `the back end has no row for ${email}:\n${rows}`);
      const cached = await page.evaluate(async () => {
        const urls = [];
        for (const n of await caches.keys()) {
          for (const r of await (await caches.open(n)).keys()) urls.push(r.url);
        }
        return urls.filter((u) => u.includes('/tovik/'));
      });
      assert.deepEqual(cached, [], 'a form\'s request was kept in a cache');
    });

    test('with the network off the page reloads from the service worker and home shows', slow, async (t) => {
      const {page} = await fresh(t);
      await openApp(page, {});
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForFunction(async () => {
        const names = await caches.keys();
        for (const n of names.filter((n) => n.startsWith('brivolen-shell-'))) {
          if ((await (await caches.open(n)).keys()).length >= 9) return true;
        }
        return false;
      }, {timeout: 30000, polling: 250});

      await page.setOfflineMode(true);
      const response = await page.reload({waitUntil: 'load'});
      assert.ok(response.fromServiceWorker(), 'the page came from the network');
      await appReady(page, false);
      await waitForScene(page, 'home');
      assert.equal(await page.evaluate(() => navigator.onLine), false);
    });

    // A tablet shows the helplines' numbers without a dial button, as the app does on an iPad.
    test('the crisis Call hands tel:116123 to the browser',
        {...slow, skip: viewport === 'tablet' && 'tablets have no dial button'}, async (t) => {
      const {page} = await fresh(t);
      const cdp = await page.createCDPSession();
      const navigations = [];
      await cdp.send('Page.enable');
      cdp.on('Page.frameRequestedNavigation', (e) => navigations.push(e.url));
      await openApp(page, {});
      await waitForScene(page, 'home');
      await touch(page, 'Crisis Support');
      await waitForScene(page, 'crisis');
      await run(page, 'tap #dial1\nwait 300');
      await waitForEvent(page, /^alert: Call\? \|/);
      await run(page, 'alert "Call"\nwait 300');
      await waitForEvent(page, /^url: tel:116123$/);
      await settle(300);
      const opened = await page.evaluate(() => window.__seen.opened);
      assert.ok([...navigations, ...opened].includes('tel:116123'),
          `the browser was not asked to open tel:116123 (navigations: ${navigations}, opened: ${opened})`);
    });
  });
}
