// Opens the game's web build as a new player on phone-shaped pages in
// Chromium: the screen setup reads the page's shape (tall 19.5:9, 16:9,
// wider, which the page shows in a 9:16 column) and lays out again when the
// page is resized; the overlay tutorial shows its first steps; holding the
// hero over a floor with a finger outlines what stands there in the outline
// colour, and nothing on the floor above.
//   node web/tests/screens.test.mjs <site folder>
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { findChromium } from '../chromium.mjs';
import { startServer } from '../serve.mjs';

const site = process.argv[2];
if (!site) {
  console.error('usage: node screens.test.mjs <site folder>');
  process.exit(2);
}

// RGB(A) rows of an 8-bit PNG (what page.screenshot writes).
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('ascii', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (type === 'IDAT') data.push(body);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(data)), stride = width * channels;
  const px = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], src = y * (stride + 1) + 1, dst = y * stride;
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? px[dst + x - channels] : 0, b = y > 0 ? px[dst - stride + x] : 0;
      const c = x >= channels && y > 0 ? px[dst - stride + x - channels] : 0;
      let v = raw[src + x];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      px[dst + x] = v & 255;
    }
  }
  return { width, height, channels, px };
}

// Pixels within a summed channel distance of 90 from the outline colour.
function pinkIn(img, x0, y0, x1, y1) {
  let n = 0;
  for (let y = Math.max(0, Math.floor(y0)); y < Math.min(img.height, y1); ++y)
    for (let x = Math.max(0, Math.floor(x0)); x < Math.min(img.width, x1); ++x) {
      const i = (y * img.width + x) * img.channels;
      if (Math.abs(img.px[i] - 0xff) + Math.abs(img.px[i + 1] - 0x3d) + Math.abs(img.px[i + 2] - 0xd8) <= 90) ++n;
    }
  return n;
}

const server = await startServer({ root: site, port: 0 });
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: findChromium(),
  headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
});
let failed = false;

try {
  const context = await browser.newContext({
    viewport: { width: 360, height: 780 }, isMobile: true, hasTouch: true, deviceScaleFactor: 1,
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => {
    if (/\[error\]|abort|exception/i.test(m.text())) problems.push(m.text());
  });
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => window.towerBrawl && window.towerBrawl.scene() === 'Gameplay', null,
    { timeout: 90000 });
  await page.waitForFunction(() => {
    const b = window.towerBrawl.report('board');
    const s = window.towerBrawl.report('session');
    return s && s.ingame && b && b.hero && b.hero.screen && b.towers.length === 2;
  }, null, { timeout: 60000 });
  const screen = () => page.evaluate(() => window.towerBrawl.report('screen'));
  // Each shape the page takes is read again.
  const shapeBecomes = (aspect) => page.waitForFunction(
    (want) => Math.abs(window.towerBrawl.report('screen').aspect - want) < 0.05, aspect, { timeout: 10000 });

  // A tall phone: 19.5:9 counts as 2:1 or taller; the Android build keeps its layout.
  await shapeBecomes(19.5);
  let s = await screen();
  assert.equal(s.crossAdsPanel, 1, 'the tall page takes the tall cross-promotion panel');
  assert.equal(s.lowered, false, 'only the iOS build lowers its layout');
  await page.waitForFunction(() => window.towerBrawl.report('screen').tutorialShown === 0, null, { timeout: 10000 });

  // A finger holds the hero over the first enemy's floor.
  const b = await page.evaluate(() => window.towerBrawl.report('board'));
  const box = await page.locator('#canvas').boundingBox();
  const [cw, ch] = await page.evaluate(() => [document.querySelector('#canvas').width,
    document.querySelector('#canvas').height]);
  const css = (p) => ({ x: box.x + (p[0] * box.width) / cw, y: box.y + (p[1] * box.height) / ch });
  const from = css(b.hero.screen), over = css(b.towers[1][0].screen), above = css(b.towers[1][1].screen);
  const cdp = await context.newCDPSession(page);
  const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y }],
  });
  await touch('touchStart', from);
  await page.waitForTimeout(50);
  for (let i = 1; i <= 6; ++i) {
    await touch('touchMove', { x: from.x + ((over.x - from.x) * i) / 6, y: over.y });
    await page.waitForTimeout(30);
  }
  await page.waitForFunction(() => window.towerBrawl.report('screen').outlined >= 1, null, { timeout: 10000 });
  await page.waitForTimeout(300);
  const img = decodePng(await page.screenshot());
  const k = img.width / 360;  // screenshot pixels per CSS pixel
  const around = pinkIn(img, (over.x - 40) * k, (over.y - 80) * k, (over.x + 40) * k, (over.y + 45) * k);
  const onAbove = pinkIn(img, (above.x - 40) * k, (above.y - 80) * k, (above.x + 40) * k, (above.y + 4) * k);
  console.log(`outline pixels: ${around} around the hovered floor's enemy, ${onAbove} around the one above`);
  assert.ok(around >= 40, 'the hovered floor\'s enemy is rimmed in the outline colour');
  assert.ok(onAbove <= 2, 'the enemy above is not outlined');
  await touch('touchEnd', over);
  await page.waitForFunction(() => window.towerBrawl.report('screen').tutorialShown === 2, null, { timeout: 10000 });

  // The page turned to 16:9, then wider: laid out again each time.
  await page.setViewportSize({ width: 360, height: 640 });
  await shapeBecomes(16);
  assert.equal((await screen()).crossAdsPanel, 0, 'a 16:9 page takes the short panel');
  // A page wider than 9:16 shows the game in a 9:16 column.
  await page.setViewportSize({ width: 600, height: 800 });
  await page.waitForFunction(() => window.towerBrawl.report('screen').size[0] === 450, null, { timeout: 10000 });
  await shapeBecomes(16);
  assert.equal((await screen()).crossAdsPanel, 0);
  await page.setViewportSize({ width: 400, height: 900 });
  await shapeBecomes(20.25);
  assert.equal((await screen()).crossAdsPanel, 1);
  assert.deepEqual(problems, []);
  await context.close();
  console.log('web screens test passed');
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
