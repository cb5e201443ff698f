// The browser can install the app from its page, and a new version reaches a browser that has
// the old one: it is fetched in the background while the page stays as it is, and it is what
// the next start runs.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {spawn, execFileSync} from 'node:child_process';
import {appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {createInterface} from 'node:readline';
import {launch, newPage, openApp, repo, site, backendBin, origin as served} from './lib/browser.mjs';

// A back end of its own on a copy of the site, so the copy can change under it.
async function serveCopy(t) {
  const work = mkdtempSync(join(tmpdir(), 'brivolen-update-'));
  cpSync(site, join(work, 'build/site'), {recursive: true});
  const backend = spawn(backendBin, ['--port', '0', '--web', join(work, 'build/site'),
    '--database', join(work, 'backend.db3')], {stdio: ['ignore', 'pipe', 'inherit']});
  t.after(() => {
    backend.kill();
    rmSync(work, {recursive: true, force: true});
  });
  const first = await new Promise((resolve, reject) => {
    createInterface({input: backend.stdout}).once('line', resolve);
    backend.once('exit', () => reject(new Error('the back end did not start')));
  });
  const base = first.slice(first.indexOf('http'));
  return {work, origin: base.replace(/tovik\/$/, '')};
}

const version = (work) => JSON.parse(readFileSync(join(work, 'build/site/version.json'))).version;

async function kept(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(async () => {
    for (const n of (await caches.keys()).filter((n) => n.startsWith('brivolen-shell-'))) {
      if ((await (await caches.open(n)).keys()).length >= 9) return true;
    }
    return false;
  }, {timeout: 30000, polling: 250});
}

test('a new version waits while the page is open and is taken at the next start', {timeout: 120000}, async (t) => {
  const {work, origin} = await serveCopy(t);
  const browser = await launch();
  t.after(() => browser.close());
  const context = await browser.createBrowserContext();
  const old = version(work);

  const page = await newPage(context, 'phone');
  await openApp(page, {}, origin);
  await kept(page);
  assert.equal(await page.evaluate(() => appVersion), old);
  await page.evaluate(() => (window.stillThisPage = true));

  // A new build: its script changed, so its version and its service worker did.
  appendFileSync(join(work, 'build/site/brivolen.js'), '\n// the next build\n');
  execFileSync(join(repo, 'web/package'), [join(work, 'build')], {stdio: 'ignore'});
  const next = version(work);
  assert.notEqual(next, old);

  const state = await page.evaluate(async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    await reg.update();
    const worker = reg.installing ?? reg.waiting;
    if (worker && worker.state !== 'installed') {
      await new Promise((resolve) => worker.addEventListener('statechange', () => {
        if (worker.state === 'installed' || worker.state === 'redundant') resolve();
      }));
    }
    // A worker that skipped waiting would be taking over now.
    await new Promise((r) => setTimeout(r, 1000));
    return {waiting: !!reg.waiting, names: await caches.keys()};
  });
  assert.ok(state.waiting, 'the new version does not wait for the next start');
  assert.ok(state.names.includes(`brivolen-shell-${next}`), state.names.join(', '));
  assert.ok(state.names.includes(`brivolen-shell-${old}`), 'the running version lost its files');
  assert.equal(await page.evaluate(() => window.stillThisPage && appVersion), old,
      'the open page was replaced');

  await page.close();
  await new Promise((r) => setTimeout(r, 1000));
  const later = await newPage(context, 'phone');
  await openApp(later, {}, origin);
  assert.equal(await later.evaluate(() => appVersion), next);
  const names = await later.evaluate(() => caches.keys());
  assert.ok(!names.includes(`brivolen-shell-${old}`), `the old version is still kept: ${names}`);
});

test('the browser finds the app installable, with its name, colours and icons', {timeout: 120000}, async (t) => {
  const browser = await launch();
  t.after(() => browser.close());
  const page = await newPage(browser, 'phone');
  await openApp(page, {});
  await kept(page);
  const cdp = await page.createCDPSession();
  const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const manifest = JSON.parse((await cdp.send('Page.getAppManifest')).data);
  assert.equal(manifest.name, 'Brivolen');
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.orientation, 'portrait');
  assert.equal(manifest.theme_color, await page.$eval('meta[name=theme-color]', (m) => m.content));
  for (const icon of manifest.icons) {
    const size = await page.evaluate(async (src) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      return `${img.naturalWidth}x${img.naturalHeight}`;
    }, new URL(icon.src, served).href);
    assert.equal(size, icon.sizes, icon.src);
  }
});
