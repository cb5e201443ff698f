// Starts a headless Chromium on a fresh profile and opens the web app in it, in the phone or the
// tablet viewport, with the test hook the web host offers (window.brivolen).
import {mkdtempSync, rmSync, existsSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {execFileSync} from 'node:child_process';
import {before, after} from 'node:test';
import puppeteer from 'puppeteer-core';

/// The address the back end serves the app at (web/test starts it), with a trailing slash.
export const origin = (process.env.BRIVOLEN_WEB_URL ?? '').replace(/\/?$/, '/');
/// The back end's submissions store, read back with `brivolen-backend --list`.
export const backendDb = process.env.BRIVOLEN_BACKEND_DB ?? '';
export const repo = new URL('../../../', import.meta.url).pathname;
export const backendBin = join(repo, 'build/bin/brivolen-backend');
/// The folder the back end serves.
export const site = process.env.BRIVOLEN_WEB_SITE ?? join(repo, 'build-web/site');

export const viewports = {
  phone: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
  tablet: {width: 768, height: 1024, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
};

function chromiumPath() {
  if (existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
  return execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
}

// Runs in every page before its own scripts: records every notification and audio context the
// app makes, and every address it hands to the browser, so a test can see them.
function watchPage() {
  window.__seen = {notifications: [], audioContexts: [], opened: []};
  if (window.Notification) {
    const Real = window.Notification;
    const Watched = function (title, options) {
      window.__seen.notifications.push({title, body: options?.body ?? ''});
      return new Real(title, options);
    };
    Watched.prototype = Real.prototype;
    Object.defineProperty(Watched, 'permission', {get: () => Real.permission});
    Watched.requestPermission = (...a) => Real.requestPermission(...a);
    window.Notification = Watched;
  }
  if (window.ServiceWorkerRegistration) {
    const show = ServiceWorkerRegistration.prototype.showNotification;
    ServiceWorkerRegistration.prototype.showNotification = function (title, options) {
      window.__seen.notifications.push({title, body: options?.body ?? ''});
      return show.call(this, title, options);
    };
  }
  for (const name of ['AudioContext', 'webkitAudioContext']) {
    const Real = window[name];
    if (!Real) continue;
    window[name] = class extends Real {
      constructor(...a) {
        super(...a);
        window.__seen.audioContexts.push(this);
      }
    };
  }
  const open = window.open;
  window.open = function (url, ...rest) {
    window.__seen.opened.push(String(url));
    if (String(url).startsWith('tel:')) return null;
    return open.call(this, url, ...rest);
  };
}

/// A browser on a new empty profile; `close()` ends it and removes the profile.
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'brivolen-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run',
    '--autoplay-policy=user-gesture-required', '--enable-unsafe-swiftshader',
    `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless: true, args, defaultViewport: null,
    userDataDir: profile,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close().catch(() => {});
    rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

/// The query string of the host's options: {now: 'YYYY-MM-DD HH:MM', clock: 'virtual', seed,
/// set: ['KEY=VALUE', ...], device}.
export function query(options = {}) {
  const parts = [];
  for (const [k, v] of Object.entries(options)) {
    for (const one of Array.isArray(v) ? v : [v]) {
      parts.push(`${encodeURIComponent(k)}=${encodeURIComponent(String(one))}`);
    }
  }
  return parts.length ? '?' + parts.join('&') : '';
}

/// A page in `viewport` ('phone' or 'tablet') with the watchers installed, not yet navigated.
export async function newPage(browser, viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewports[viewport]);
  await page.evaluateOnNewDocument(watchPage);
  page.on('pageerror', (e) => console.log(`[page error] ${e.message}`));
  page.on('console', (m) => {
    if (process.env.BRIVOLEN_WEB_VERBOSE) console.log(`[page] ${m.text()}`);
  });
  return page;
}

/// One browser for the tests of the suite this is called in, started before them and closed
/// after; returns `fresh(t, viewport)`, which gives each test a page in a browser context of its
/// own (its own storage, service worker and permissions), closed when the test ends.
export function browserForSuite() {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
  });
  return async function fresh(t, viewport) {
    const context = await browser.createBrowserContext();
    t.after(() => context.close().catch(() => {}));
    return {context, page: await newPage(context, viewport)};
  };
}

/// Navigates (or reloads when `url` is omitted) and waits until home's first frame is drawn.
/// With the virtual clock the app's time moves only on `wait`, so the splash is waited through
/// by the driver until home shows.
export async function openApp(page, options = {}, url) {
  const target = url ?? origin + query(options);
  await page.goto(target, {waitUntil: 'load'});
  return appReady(page, options.clock === 'virtual');
}

/// The virtual time the splash takes to hand over to home.
export const splashMs = 4600;

export async function appReady(page, virtual, timeout = 60000) {
  await page.waitForFunction(() => window.brivolen && typeof window.brivolen.run === 'function',
      {timeout});
  if (virtual) {
    // The splash hands over to home after about 4.6 s; shots count on exactly this much.
    await run(page, `wait ${splashMs}`);
    for (let i = 0; i < 20; i++) {
      const home = await page.evaluate(() =>
        window.brivolen.events.some((l) => l === 'scene: home'));
      if (home) break;
      await run(page, 'wait 500');
    }
  }
  await page.evaluate((ms) => Promise.race([window.brivolen.ready,
    new Promise((_, no) => setTimeout(() => no(new Error('home was not drawn')), ms))]), timeout);
  return page.evaluate(() => window.brivolen.firstFrameMs);
}

/// Runs driver commands in the app; resolves to their output text.
export function run(page, script) {
  return page.evaluate((s) => window.brivolen.run(s), script);
}

/// The driver's output lines so far.
export function events(page) {
  return page.evaluate(() => window.brivolen.events.slice());
}

/// Waits until an output line matches `pattern`; returns that line.
export async function waitForEvent(page, pattern, timeout = 15000) {
  const handle = await page.waitForFunction(
      (source, flags) => {
        const re = new RegExp(source, flags);
        return window.brivolen.events.find((l) => re.test(l));
      },
      {timeout}, pattern.source, pattern.flags);
  return handle.jsonValue();
}

/// The objects of a `dump`: {depth, kind, text, id, file, x, y, w, h, alpha}.
export function parseDump(text) {
  const objects = [];
  for (const line of text.split('\n')) {
    const m = /^( *)(\w+)(.*)$/.exec(line);
    if (!m || m[2] === 'screen' || !/ x=/.test(m[3])) continue;
    const rest = m[3];
    const o = {depth: m[1].length / 2, kind: m[2]};
    const text = /^ "((?:[^"\\]|\\.)*)"/.exec(rest);
    if (text) o.text = text[1].replace(/\\n/g, '\n').replace(/\\"/g, '"');
    const after = text ? rest.slice(text[0].length) : rest;
    for (const [, k, v] of after.matchAll(/ (#|file=|placeholder=|[xywh]=|alpha=)("[^"]*"|\S+)/g)) {
      if (k === '#') o.id = v;
      else if (k === 'file=') o.file = v;
      else if (k === 'placeholder=') o.placeholder = v.slice(1, -1);
      else o[k.slice(0, -1)] = Number(v);
    }
    objects.push(o);
  }
  return objects;
}

/// The visible objects now shown, found by `dump`.
export async function dump(page) {
  return parseDump(await run(page, 'dump'));
}

/// The first object with that text ("Save") or id ("#save") once it is fully shown (a screen
/// fades in), waiting for it up to `timeout` ms in real time.
export async function find(page, target, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const objects = await dump(page);
    const found = objects.find((o) =>
      (target.startsWith('#') ? o.id === target.slice(1) : o.text === target) && (o.alpha ?? 1) > 0.95);
    if (found) return found;
    if (Date.now() > end) throw new Error(`nothing shows ${target}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/// Touches the centre of an object through the browser's own touch events.
export async function touch(page, target) {
  const o = await find(page, target);
  const p = await page.evaluate((x, y) => window.brivolen.toPage(x, y), o.x + o.w / 2, o.y + o.h / 2);
  await page.touchscreen.tap(p.x, p.y);
  return o;
}

/// Resolves once the driver's `scene` answers `key` and the screen has come to rest (two dumps
/// 150 ms apart alike: its transition is over), waiting in real time (real clock).
export async function waitForScene(page, key, timeout = 15000) {
  const end = Date.now() + timeout;
  let last = '';
  for (;;) {
    const out = await run(page, 'scene\ndump');
    if (out.startsWith(`scene: ${key}\n`) && out === last) return;
    if (Date.now() > end) throw new Error(`the screen is not ${key} at rest: ${out.split('\n')[0]}`);
    last = out;
    await new Promise((r) => setTimeout(r, 150));
  }
}
