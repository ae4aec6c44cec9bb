// A new player on a phone plays the first twelve campaign levels of the web
// build in Chromium with touches only: the recorded winning moves of each
// level (read from the shipped level files) are dragged on the canvas, the
// weapon offers are taken and declined, the play offer of level 12 is
// watched for, interstitials are closed with their close button, rate
// popups answered "Later", and the win panel's buttons tapped.
//   node web/tests/campaign.test.mjs <site folder>
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { findChromium } from '../chromium.mjs';
import { startServer } from '../serve.mjs';

const site = process.argv[2];
if (!site) {
  console.error('usage: node campaign.test.mjs <site folder>');
  process.exit(2);
}
const LEVELS = 12;
const content = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'content');
const readJson = (p) => JSON.parse(readFileSync(join(content, p), 'utf8'));
const campaign = readJson('levels/campaign.json').levelDataScriptables.map((f) => readJson(join('levels', f)));

const server = await startServer({ root: site, port: 0 });
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: findChromium(),
  headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
});
let failed = false;

try {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => {
    if (/\[error\]|abort|exception|unwired seam/i.test(m.text())) problems.push(m.text());
  });
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => window.towerBrawl && window.towerBrawl.scene && window.towerBrawl.scene() === 'Gameplay',
    null, { timeout: 90000 });
  const report = (name) => page.evaluate((n) => window.towerBrawl.report(n), name);
  const box = await page.locator('#canvas').boundingBox();
  const cdp = await context.newCDPSession(page);
  const toCss = async (p) => {
    const [cw, ch] = await page.evaluate(() => [document.querySelector('#canvas').width, document.querySelector('#canvas').height]);
    return { x: box.x + (p[0] * box.width) / cw, y: box.y + (p[1] * box.height) / ch };
  };
  const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y }],
  });
  async function tap(path) {
    const p = await page.evaluate((q) => window.towerBrawl.screenPoint(q), path);
    assert.ok(p, `nothing to tap at ${path}`);
    const at = await toCss(p);
    await touch('touchStart', at);
    await page.waitForTimeout(60);
    await touch('touchEnd', at);
    await page.waitForTimeout(300);
  }
  // Closes an ad on screen with its close button once it shows (an
  // interstitial after its skip time, a video after its end).
  async function closeAdIfUp() {
    const ads = await report('ads');
    if (!ads || !ads.screen.showing) return false;
    // A video pays only when watched to its end; an interstitial may be
    // closed as soon as its close button shows.
    await page.waitForFunction(() => {
      const a = window.towerBrawl.report('ads');
      if (!a.screen.showing) return true;
      return a.screen.type === 'Rewarded' ? a.screen.countdown === 0 && a.screen.canClose : a.screen.canClose;
    }, null, { timeout: 60000 });
    if ((await report('ads')).screen.showing) await tap('AdScreen/Overlay/Close');
    return true;
  }
  // Until `done` holds, answering what comes up on the way; fails after `seconds`.
  async function until(what, done, seconds = 15) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const play = await report('play');
      if (await done(play)) return;
      if (Date.now() > end) throw new Error(`waited ${seconds} s for ${what}: ${play && play.holding}`);
      if (await closeAdIfUp()) continue;
      if (play && play.shown && play.shown.rate) {
        await page.waitForTimeout(800);  // let it open
        await tap('Canvas/RatePopup/Board/Later');
        continue;
      }
      await page.waitForTimeout(150);
    }
  }
  async function watchVideoFrom(path) {
    await page.waitForTimeout(800);
    await tap(path);
    await page.waitForFunction(() => window.towerBrawl.report('ads').screen.showing, null, { timeout: 15000 });
    await closeAdIfUp();
  }
  async function dragHeroTo(tower, floor) {
    const b = await report('board');
    const from = await toCss(b.hero.screen);
    const to = await toCss(b.towers[tower][floor].screen);
    await touch('touchStart', from);
    await page.waitForTimeout(50);
    for (let i = 1; i <= 6; ++i) {
      await touch('touchMove', { x: from.x + ((to.x - from.x) * i) / 6, y: from.y + ((to.y - from.y) * i) / 6 });
      await page.waitForTimeout(30);
    }
    await touch('touchEnd', to);
  }

  let weaponOffers = 0;
  for (let idx = 0; idx < LEVELS; ++idx) {
    const level = campaign[idx];
    const play = await report('play');
    if (level.isShowPopupAds) {
      await until(`the play offer of level ${idx + 1}`, (p) => p.shown.playOffer, 30);
      await watchVideoFrom('Canvas/RewardAdsPlayPanel/Box/PlayButton');
    }
    await until(`level ${idx + 1}`, async (p) => p.playable || p.shown.weapons, 30);
    if ((await report('play')).shown.weapons) {
      const n = weaponOffers++;
      if (n === 2) {
        await page.waitForTimeout(800);
        await tap('Canvas/WeaponsAdsPanel/Box/NoThanks');
      } else if (idx >= 3) {
        await watchVideoFrom('Canvas/WeaponsAdsPanel/Box/Card_1');
      } else {
        await page.waitForTimeout(800);
        await tap('Canvas/WeaponsAdsPanel/Box/Card_1');
      }
    }
    for (const [tower, floor] of level.winningMoves) {
      await until(`a drag in level ${idx + 1}`, (p) => p.playable, 15);
      await dragHeroTo(tower, floor);
      await page.waitForTimeout(200);
    }
    await until(`the win panel of level ${idx + 1}`, (p) => p.shown.win, 30);
    await page.waitForTimeout(1500);
    // The free bonus on the first levels, then collect.
    if (idx < 3) await tap('Canvas/WinPanel/Body/Buttons/BonusButton');
    else {
      await until('the collect button', async () => page.evaluate(
        () => !!window.towerBrawl.screenPoint('Canvas/WinPanel/Body/Buttons/CollectButton')
          && window.towerBrawl.report('play').shown.collect), 15);
      await page.waitForTimeout(500);
      await tap('Canvas/WinPanel/Body/Buttons/CollectButton');
    }
    console.log(`level ${idx + 1} won`);
  }
  await page.waitForTimeout(3000);
  const session = await report('session');
  assert.equal(session.savedLevel, LEVELS, 'twelve levels won');
  assert.equal(weaponOffers, 3, 'the three weapon offers came');
  assert.deepEqual(problems, []);
  await context.close();
  console.log('web campaign test passed');
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
