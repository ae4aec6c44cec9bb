// Opens the game's web build on the showcase scene in Chromium from a
// loopback server, clicks and taps its button and reads the count back
// through the page hook window.towerBrawl.clicks(); then starts the game
// itself and, as a new player on a phone, wins level 1 by dragging the
// hero with touches; and starts it once more with a broken content file.
//   node web/tests/showcase.test.mjs <site folder>
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { findChromium } from '../chromium.mjs';
import { startServer } from '../serve.mjs';

const site = process.argv[2];
if (!site) {
  console.error('usage: node showcase.test.mjs <site folder>');
  process.exit(2);
}

// Where the scene puts its button and, beside it, the panel: fractions of
// the canvas (the UI scales with the canvas width; anchors are fractions).
const BUTTON = { x: 0.5, y: 1 - 0.18 };
const BESIDE = { x: 100 / 1080, y: 1 - 0.18 };

const server = await startServer({ root: site, port: 0 });
const origin = `http://127.0.0.1:${server.address().port}`;
// Software WebGL: the test machines have no GPU.
const browser = await chromium.launch({
  executablePath: findChromium(),
  headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
});
let failed = false;

async function openShowcase(contextOptions) {
  const context = await browser.newContext(contextOptions);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => {
    if (/\[error\]|abort|exception/i.test(m.text())) problems.push(m.text());
  });
  await page.goto(`${origin}/index.html?scene=Showcase`);
  await page.waitForFunction(
    () => window.towerBrawl && window.towerBrawl.clicks() >= 0, null, { timeout: 30000 });
  // A few frames so the first layout is on screen.
  await page.evaluate(() => new Promise((done) => {
    let n = 0;
    const tick = () => (++n >= 5 ? done() : requestAnimationFrame(tick));
    requestAnimationFrame(tick);
  }));
  const box = await page.locator('#canvas').boundingBox();
  const at = (f) => ({ x: box.x + f.x * box.width, y: box.y + f.y * box.height });
  const clicks = () => page.evaluate(() => window.towerBrawl.clicks());
  // The count changes a frame or two after the input.
  const clicksBecome = (n) => page.waitForFunction((want) => window.towerBrawl.clicks() === want, n, { timeout: 5000 });
  const settle = () => page.waitForTimeout(300);
  return { context, page, problems, at, clicks, clicksBecome, settle };
}

try {
  // Desktop window: mouse clicks.
  {
    const s = await openShowcase({ viewport: { width: 540, height: 960 } });
    assert.equal(await s.clicks(), 0);
    const p = s.at(BUTTON);
    await s.page.mouse.click(p.x, p.y, { delay: 50 });
    await s.clicksBecome(1);
    const q = s.at(BESIDE);
    await s.page.mouse.click(q.x, q.y, { delay: 50 });
    await s.settle();
    assert.equal(await s.clicks(), 1, 'a click beside the button does not count');
    // Pressed on the button, released beside it: no click.
    await s.page.mouse.move(p.x, p.y);
    await s.page.mouse.down();
    await s.page.waitForTimeout(50);
    await s.page.mouse.move(q.x, q.y, { steps: 4 });
    await s.page.mouse.up();
    await s.settle();
    assert.equal(await s.clicks(), 1, 'a press dragged off the button does not count');
    await s.page.mouse.click(p.x, p.y, { delay: 50 });
    await s.clicksBecome(2);
    assert.deepEqual(s.problems, []);
    await s.context.close();
  }
  // Phone: a tap counts once (no extra click from the browser's mouse emulation).
  {
    const s = await openShowcase({
      viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3,
    });
    const p = s.at(BUTTON);
    await s.page.touchscreen.tap(p.x, p.y);
    await s.clicksBecome(1);
    await s.settle();
    assert.equal(await s.clicks(), 1, 'one tap, one click');
    assert.deepEqual(s.problems, []);
    await s.context.close();
  }
  // The game itself: the loading scene hands over to the play scene, with
  // no error on the way.
  {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(String(e)));
    page.on('console', (m) => {
      if (/\[error\]|abort|exception/i.test(m.text())) problems.push(m.text());
    });
    // Every WebGL context asked for, with its attributes.
    await page.addInitScript(() => {
      window.glAsked = [];
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, attributes) {
        if (/webgl/.test(type)) window.glAsked.push(Object.assign({ size: [this.width, this.height] }, attributes));
        return getContext.call(this, type, attributes);
      };
    });
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => window.towerBrawl && window.towerBrawl.scene() === 'LoadingScene', null,
      { timeout: 30000 });
    // The page makes the context before the game starts; the game has to ask
    // for the same one, or it would draw with other buffers than it chose.
    const asked = await page.evaluate(() => window.glAsked);
    assert.equal(asked.length, 2, JSON.stringify(asked));
    const made = ({ antialias, alpha, depth, stencil }) => ({ antialias, alpha, depth, stencil });
    assert.deepEqual(made(asked[0]), made(asked[1]));
    assert.equal(asked[1].majorVersion, 1, 'the second ask is the game\'s');
    // Its drawing buffer was made at the size the game keeps.
    assert.deepEqual(asked[0].size, await page.evaluate(() => {
      const c = document.querySelector('#canvas');
      return [c.width, c.height];
    }));
    await page.waitForFunction(() => window.towerBrawl.scene() === 'Gameplay', null, { timeout: 60000 });
    // A new player is put straight into level 1: drag the hero with the
    // finger onto the weaker enemy, then onto the stronger one, and win.
    const board = () => page.evaluate(() => window.towerBrawl.report('board'));
    const session = () => page.evaluate(() => window.towerBrawl.report('session'));
    await page.waitForFunction(() => {
      const b = window.towerBrawl.report('board');
      const s = window.towerBrawl.report('session');
      return s && s.ingame && b && b.hero && b.hero.screen && b.towers.length === 2;
    }, null, { timeout: 60000 });
    const box = await page.locator('#canvas').boundingBox();
    const [cw, ch] = await page.evaluate(() => {
      const c = document.querySelector('#canvas');
      return [c.width, c.height];
    });
    const css = (p) => ({ x: box.x + (p[0] * box.width) / cw, y: box.y + (p[1] * box.height) / ch });
    const cdp = await context.newCDPSession(page);
    const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y }],
    });
    // Press on the hero, slide over the floor, lift there.
    async function dragHeroTo(tower, floor) {
      const b = await board();
      const from = css(b.hero.screen);
      const to = css(b.towers[tower][floor].screen);
      await touch('touchStart', from);
      await page.waitForTimeout(50);
      for (let i = 1; i <= 6; ++i) {
        await touch('touchMove', { x: from.x + ((to.x - from.x) * i) / 6, y: from.y + ((to.y - from.y) * i) / 6 });
        await page.waitForTimeout(30);
      }
      await touch('touchEnd', to);
    }
    const start = await board();
    assert.equal(start.hero.power, 5);
    await dragHeroTo(1, 0);
    await page.waitForFunction(() => window.towerBrawl.report('board').hero.power === 8, null, { timeout: 20000 });
    // The fight has to finish before the next drag is taken.
    await page.waitForFunction(() => {
      const b = window.towerBrawl.report('board');
      return b.hero.floor[0] === 1 && b.hero.floor[1] === 0;
    }, null, { timeout: 20000 });
    await page.waitForTimeout(2500);
    await dragHeroTo(1, 1);
    await page.waitForFunction(() => window.towerBrawl.report('session').win === true, null, { timeout: 30000 });
    assert.equal((await session()).savedLevel, 1, 'the win moves the saved level on');
    assert.deepEqual(problems, []);
    await context.close();
  }
  // A content file that is not JSON (the ads' common settings, cut in the
  // package the page downloads): the parse error is thrown and caught, the
  // game says which file and why, plays on with the defaults, and nothing
  // aborts.
  {
    const script = readFileSync(join(site, 'towerbrawl.js'), 'utf8');
    const entry = /"filename":"\/content\/CommonSettingsData\.json","start":(\d+),"end":(\d+)/.exec(script);
    assert.ok(entry, 'CommonSettingsData.json is in the package');
    const data = Buffer.from(readFileSync(join(site, 'towerbrawl.data')));
    data.fill(0x20, Number(entry[1]), Number(entry[1]) + 16);
    data[Number(entry[1]) + 16] = 0x23;  // '#'
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
    const page = await context.newPage();
    await page.route('**/towerbrawl.data', (route) => route.fulfill({ body: data, contentType: 'application/octet-stream' }));
    const logs = [];
    const problems = [];
    page.on('pageerror', (e) => problems.push(String(e)));
    page.on('console', (m) => {
      logs.push(m.text());
      if (/\[error\]|abort/i.test(m.text())) problems.push(m.text());
    });
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => window.towerBrawl && window.towerBrawl.scene && window.towerBrawl.scene() === 'Gameplay',
      null, { timeout: 60000 });
    await page.waitForFunction(() => {
      const b = window.towerBrawl.report('board');
      return b && b.hero && b.hero.power === 5;
    }, null, { timeout: 60000 });
    const said = logs.filter((t) => /CommonSettingsData is not valid: \[json\.exception\.parse_error\.\d+\]/.test(t));
    assert.equal(said.length, 1, logs.join('\n'));
    assert.deepEqual(problems, []);
    await context.close();
  }
  console.log('web showcase test passed');
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
