// Loads the platform check program in Chromium from a loopback server and
// checks what it reports through its hook, across a reload.
//   node web/tests/smoke.test.mjs <site folder>
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { findChromium } from '../chromium.mjs';
import { startServer } from '../serve.mjs';

const site = process.argv[2];
if (!site) {
  console.error('usage: node smoke.test.mjs <site folder>');
  process.exit(2);
}

const silent = new Set();
const routes = (req, res) => {
  const url = new URL(req.url, 'http://x');
  if (url.pathname === '/ping.txt') {
    res.writeHead(200, { 'Content-Type': 'text/plain' }).end('pong');
    return true;
  }
  if (url.pathname === '/echo') {
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => res.writeHead(200).end(`${req.method} ${req.headers['x-smoke']} ${body}`));
    return true;
  }
  if (url.pathname === '/never') {
    silent.add(res);  // answered never; closed when the test ends
    return true;
  }
  if (url.pathname === '/slow') {
    setTimeout(() => res.writeHead(200).end('slow'), 300);
    return true;
  }
  return false;
};

const server = await startServer({ root: site, port: 0, routes });
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({ executablePath: findChromium(), headless: true });
let failed = false;
try {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 },
    isMobile: true,
    hasTouch: true,
    deviceScaleFactor: 3,
  });
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(String(e)));

  const readState = () =>
    page.evaluate(() => JSON.parse(window.Module.ccall('tb_smoke_state', 'string', [], [])));
  const loadAndWait = async () => {
    await page.waitForFunction(
      () => window.Module && window.Module.calledRun &&
        JSON.parse(window.Module.ccall('tb_smoke_state', 'string', [], [])).done,
      null, { timeout: 20000 });
    return readState();
  };

  await page.goto(`${origin}/index.html`);
  const first = await loadAndWait();
  assert.equal(first.storeOpened, true);
  assert.equal(first.launches, 1);
  assert.equal(first.textRoundTrip, true);
  assert.equal(first.mismatchReadsDefault, true);
  assert.equal(first.deleted, true);
  assert.deepEqual(first.keys, ['Launches', 'Text']);
  assert.equal(first.glfw, true);
  // Thrown, caught, rethrown and caught again, every destructor run on the way.
  const [good, cut, wrongType] = first.exceptions.answers;
  assert.equal(good, '7');
  assert.match(cut, /^bad answer: \[json\.exception\.parse_error\.101\]/);
  assert.match(wrongType, /^bad answer: \[json\.exception\.type_error\.302\]/);
  assert.equal(first.exceptions.destroyed, 6);
  assert.equal(first.fileBefore, '(none)');
  assert.equal(first.fileWritten, true);
  assert.equal(first.fileAfter, '1');

  const r = first.requests;
  if (process.env.TB_DEBUG) console.log(JSON.stringify(first, null, 1));
  assert.equal(r.ok.status, 200);
  assert.equal(r.ok.body, 'pong');
  assert.equal(r.missing.status, 404);
  assert.equal(r.post.status, 200);
  assert.equal(r.post.body, 'POST yes hello from wasm');
  assert.equal(r.timeout.status, 0);
  assert.notEqual(r.timeout.error, '');
  assert.equal(r.badUrl.status, 0);
  assert.match(r.badUrl.error, /http/);
  for (const [name, v] of Object.entries(r)) assert.equal(v.calls, 1, name);
  assert.equal(first.cancelledCalled, false);
  assert.equal(first.online, true);
  assert.ok(Math.abs(first.clock - Date.now() / 1000) < 60, 'device clock in UTC seconds');

  // Links: a store or web address opens a new tab; anything else is refused.
  const callOpen = (url) => page.evaluate((u) => window.Module.ccall('tb_smoke_open', 'number', ['string'], [u]), url);
  const [tab, opened] = await Promise.all([context.waitForEvent('page'), callOpen(`${origin}/ping.txt`)]);
  assert.equal(opened, 1);
  await tab.waitForLoadState();
  assert.equal(tab.url(), `${origin}/ping.txt`);
  await tab.close();
  assert.equal(await callOpen('javascript:alert(1)'), 0);
  assert.equal(await callOpen('https://example.com/a b'), 0);
  assert.equal(context.pages().length, 1);

  // The shell: a portrait canvas over the whole phone viewport, loading
  // panel gone, nothing to scroll, touches kept from the browser.
  const shell = await page.evaluate(() => {
    const c = document.getElementById('canvas').getBoundingClientRect();
    return {
      canvas: [c.left, c.top, c.width, c.height],
      loadingHidden: getComputedStyle(document.getElementById('loading')).display === 'none',
      scrollable: document.scrollingElement.scrollHeight > innerHeight || document.scrollingElement.scrollWidth > innerWidth,
      touchAction: getComputedStyle(document.getElementById('canvas')).touchAction,
      viewport: document.querySelector('meta[name=viewport]').content,
    };
  });
  assert.deepEqual(shell.canvas, [0, 0, 390, 844]);
  assert.equal(shell.loadingHidden, true);
  assert.equal(shell.scrollable, false);
  assert.equal(shell.touchAction, 'none');
  assert.match(shell.viewport, /user-scalable=no/);

  // A wide desktop window keeps the portrait shape, centred.
  await page.setViewportSize({ width: 1280, height: 720 });
  const wide = await page.evaluate(() => {
    const c = document.getElementById('canvas').getBoundingClientRect();
    return [Math.round(c.left), c.top, Math.round(c.width), c.height];
  });
  assert.deepEqual(wide, [Math.round((1280 - 405) / 2), 0, 405, 720]);
  await page.setViewportSize({ width: 390, height: 844 });

  // Saved data survives a reload: localStorage at once, the file folder
  // once its copy in IndexedDB is written.
  await page.waitForFunction(() => window.Module.tbUserDataPending === 0, null, { timeout: 10000 });
  await page.reload();
  const second = await loadAndWait();
  assert.equal(second.launches, 2);
  assert.equal(second.fileBefore, '1');
  assert.equal(second.fileAfter, '2');

  assert.deepEqual(pageErrors, []);
  console.log('web smoke test passed');
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  for (const res of silent) res.destroy();
  server.close();
}
process.exit(failed ? 1 : 0);
