// The web app's figures, one line each in the table's form `NAME: VALUE UNIT (budget B UNIT)
// ok|over`, measured in a headless Chromium against the back end (bench/web starts it):
//
//   web/first_visit_transfer  bytes over the wire for a first visit on an empty profile, with
//                             the back end's gzip, until home is drawn and the service worker
//                             has kept the app (budget 6 MB; the tracks are left out: they are
//                             fetched when played)
//   web/cold_start            navigation to home's first frame on an empty profile (budget 2 s);
//                             the splash's timed 4.6 s is run through on the app's virtual
//                             clock as soon as the app takes commands, as the desktop's start-up
//                             figures do, so the figure is the browser's and the app's work
//   web/cached_start          the same from the service worker's cache (budget 0.5 s)
//   web/menu_frame            the median frame while the side menu opens on home, from the
//                             frame's start to the end of its work on the page's thread (budget
//                             a sixtieth of a second); beside it the desktop's frame of the same
//                             motion, its logic plus its drawing (bench/screens), as a yardstick
//   web/export_frame          the longest time between two frames while "My Moods" exports a
//                             diary of ten years (a mood a day with its answers), from the
//                             name card's Export until "Exported" shows: the export is written
//                             a slice a frame, so no frame waits for all of it (budget 50 ms)
//
// Each start is the quickest of three, each on a fresh profile: a busy machine slows single
// runs, not the app.
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {find, launch, newPage, openApp, origin, repo, touch, run, waitForEvent, waitForScene}
  from './lib/browser.mjs';

let over = false;
const fmt = (v) => (Math.abs(v) < 100 ? String(Number(v.toPrecision(3))) : v.toFixed(0));
function figure(name, value, unit, budget) {
  const ok = value <= budget;
  over ||= !ok;
  console.log(`${name}: ${fmt(value)} ${unit} (budget ${fmt(budget)} ${unit}) ${ok ? 'ok' : 'over'}`);
}

async function kept(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(async () => {
    for (const n of (await caches.keys()).filter((n) => n.startsWith('brivolen-shell-'))) {
      if ((await (await caches.open(n)).keys()).length >= 9) return true;
    }
    return false;
  }, {timeout: 60000, polling: 250});
}

// Counts the bytes received by a target's network (a page's or the service worker's).
async function countBytes(target, sink) {
  const cdp = await target.createCDPSession();
  const urls = new Map();
  cdp.on('Network.responseReceived', (e) => urls.set(e.requestId, e.response.url));
  cdp.on('Network.loadingFinished', (e) => {
    const url = urls.get(e.requestId) ?? '';
    if (!new URL(url, origin).pathname.includes('/tracks/')) sink.bytes += e.encodedDataLength;
  });
  await cdp.send('Network.enable');
  await cdp.send('Runtime.runIfWaitingForDebugger').catch(() => {});
}

async function firstVisit(browser) {
  const context = await browser.createBrowserContext();
  const sink = {bytes: 0};
  const pending = [];
  context.on('targetcreated', (t) => {
    if (t.type() === 'service_worker') pending.push(countBytes(t, sink));
  });
  const page = await newPage(context, 'phone');
  await countBytes(page.target(), sink);
  const cold = await openApp(page, {clock: 'virtual'});
  await kept(page);
  await Promise.all(pending);
  // The service worker's last answers are in once its cache is full; a moment for the counts.
  await new Promise((r) => setTimeout(r, 500));
  await page.close();
  return {context, cold, bytes: sink.bytes};
}

// Records every frame's start in the page (requestAnimationFrame's time) until `stop()`.
async function watchFrames(page) {
  await page.evaluate(() => {
    window.__starts = [];
    const tick = (t) => {
      window.__starts.push(t);
      window.__frameLoop = requestAnimationFrame(tick);
    };
    window.__frameLoop = requestAnimationFrame(tick);
  });
  return () => page.evaluate(() => {
    cancelAnimationFrame(window.__frameLoop);
    return window.__starts;
  });
}

// A diary of ten years up to the day before `today`, a mood a day with its three answers, made
// into the app's calendarInfo.db3 by the desktop build's own import.
function tenYearDiary(brivolen, today) {
  const work = mkdtempSync(join(tmpdir(), 'brivolen-diary-'));
  try {
    const lines = ['kind,date,mood,looking forward to,achieved,grateful for,reminder,time,repeat,' +
      'sound,last date'];
    const moods = ['sad', 'so-so', 'happy'];
    for (let n = 3650; n >= 1; n--) {
      const d = new Date(Date.parse(today) - n * 86400000).toISOString().slice(0, 10);
      lines.push(`mood,${d},${moods[n % 3]},"A walk by the river, then tea",` +
        `Finished the chapter I started,"My sister's call, the sun",,,,,`);
    }
    writeFileSync(join(work, 'diary.csv'), lines.join('\r\n') + '\r\n');
    execFileSync(brivolen, ['--import', join(work, 'diary.csv'), '--docs', work],
        {stdio: 'ignore', env: {...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy'}});
    return readFileSync(join(work, 'calendarInfo.db3'));
  } finally {
    rmSync(work, {recursive: true, force: true});
  }
}

// The longest gap between frames while "My Moods" exports the ten-year diary.
async function exportFrame(browser, db) {
  const context = await browser.createBrowserContext();
  const page = await newPage(context, 'phone');
  const options = {now: '2026-03-14 10:00'};
  await openApp(page, options);
  // The diary goes into the browser's storage, read by the app at its next start.
  await page.evaluate(async (b64) => {
    FS.writeFile('/documents/calendarInfo.db3', Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));
    await new Promise((ok, no) => FS.syncfs(false, (e) => (e ? no(e) : ok())));
  }, db.toString('base64'));
  await openApp(page, options);
  await run(page, 'goto moodTrends');
  await waitForScene(page, 'moodTrends');
  // Export first asks for the name on the report; the frames are watched from the card's own
  // Export, which starts the export.
  await touch(page, 'Export');
  await find(page, '#exportReport');
  const stop = await watchFrames(page);
  await new Promise((r) => setTimeout(r, 300));
  await touch(page, '#exportReport');
  await waitForEvent(page, /^alert: Exported \|/, 60000);
  await new Promise((r) => setTimeout(r, 100));
  const starts = await stop();
  await context.close();
  let longest = 0;
  for (let i = 1; i < starts.length; i++) longest = Math.max(longest, starts[i] - starts[i - 1]);
  return longest;
}

const browser = await launch();
try {
  let bytes = Infinity, cold = Infinity, cached = Infinity;
  for (let i = 0; i < 3; i++) {
    const visit = await firstVisit(browser);
    bytes = Math.min(bytes, visit.bytes);
    cold = Math.min(cold, visit.cold);
    const page = await newPage(visit.context, 'phone');
    const again = await openApp(page, {clock: 'virtual'});
    cached = Math.min(cached, again);
    await visit.context.close();
  }
  figure('web/first_visit_transfer', bytes / 1e6, 'MB', 6);
  figure('web/cold_start', cold / 1000, 's', 2);
  figure('web/cached_start', cached / 1000, 's', 0.5);

  const context = await browser.createBrowserContext();
  const page = await newPage(context, 'phone');
  await openApp(page, {});
  await run(page, 'wait 500');
  await page.evaluate(() => {
    window.__frames = [];
    const channel = new MessageChannel();
    let start = 0;
    channel.port1.onmessage = () => window.__frames.push(performance.now() - start);
    // Every callback of a frame gets the frame's start time, whichever runs first, the app's
    // or this one; the message is taken once the frame's callbacks and drawing are done.
    const tick = (frameStart) => {
      start = frameStart;
      channel.port2.postMessage(0);
      window.__frameLoop = requestAnimationFrame(tick);
    };
    window.__frameLoop = requestAnimationFrame(tick);
  });
  await touch(page, '#menu');
  await new Promise((r) => setTimeout(r, 1200));
  const frames = await page.evaluate(() => {
    cancelAnimationFrame(window.__frameLoop);
    return window.__frames;
  });
  frames.sort((a, b) => a - b);
  figure('web/menu_frame', frames[Math.floor(frames.length / 2)], 'ms', 1000 / 60);
  await context.close();

  const brivolen = join(process.env.BENCH_BUILD ?? join(repo, 'build'), 'bin/brivolen');
  if (existsSync(brivolen)) {
    figure('web/export_frame', await exportFrame(browser, tenYearDiary(brivolen, '2026-03-14')),
        'ms', 50);
  }

  const screens = join(process.env.BENCH_BUILD ?? join(repo, 'build'), 'bin/screens');
  if (existsSync(screens)) {
    const out = JSON.parse(execFileSync(screens, ['--benchmark_filter=^(Frame|Draw)/home/phone/',
      '--benchmark_format=json', '--benchmark_min_time=0.2'],
    {cwd: join(screens, '..'), encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'],
      env: {...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy'}}));
    // A figure of its own (the drawing's quickest frame, in ms) or the time per iteration.
    const ms = (b) => (b.figure !== undefined && b.label === 'ms' ? b.figure
        : b.real_time * {ns: 1e-6, us: 1e-3, ms: 1, s: 1e3}[b.time_unit]);
    const desktop = out.benchmarks.filter((b) => b.run_type !== 'aggregate')
        .reduce((sum, b) => sum + ms(b), 0);
    console.log(`web/menu_frame/desktop: ${fmt(desktop)} ms (yardstick)`);
  }
} finally {
  await browser.close();
}
process.exit(over ? 1 : 0);
