// The browser half of take-screens: plays each shot's driver script on a
// phone-sized page of the web build with touches, then waits the shot's
// `at` seconds and saves the page as <out>/<shot>.png.
//   node tools/screens/web-screens.mjs <site folder> <plan.json> <out folder>
// The plan (written by take-screens) holds the shots with their steps, the
// saves to start from (localStorage items by next level) and the page size.
// Steps: wait, frames, tap, dragHero, waitUntil ("playable" or one of the
// scene paths below, with "dismiss").
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { createRequire } from 'node:module';

const [site, planFile, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: node web-screens.mjs <site folder> <plan.json> <out folder>');
  process.exit(2);
}
const webDir = resolve(new URL('.', import.meta.url).pathname, '..', '..', 'web');
const require = createRequire(join(webDir, 'package.json'));
const { chromium } = require('playwright-core');
const { startServer } = await import(join(webDir, 'serve.mjs'));
const { findChromium } = await import(join(webDir, 'chromium.mjs'));
const plan = JSON.parse(readFileSync(planFile, 'utf8'));

// What the page can tell about a node the scripts wait for or answer.
const shownChecks = {
  'Canvas/MenuPanel/PlayButton': (r) => r.session.menu && !r.meta.daily.panelShown && !r.play.shown.rate,
  'Canvas/DailyRewardPanel/Box/Card/Close': (r) => r.meta.daily.panelShown,
  'Canvas/RatePopup/Board/Later': (r) => r.play.shown.rate,
  'Canvas/WinPanel': (r) => r.session.win,
  'Canvas/LosePanel': (r) => r.session.lose,
};

const server = await startServer({ root: site, port: 0 });
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: findChromium(),
  headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
});
let failures = 0;

async function playShot(shot) {
  const [width, height] = plan.phone;
  const context = await browser.newContext({ viewport: { width, height }, isMobile: true, hasTouch: true });
  if (shot.start !== 'new') {
    await context.addInitScript((items) => {
      if (sessionStorage.getItem('tb-seeded')) return;
      sessionStorage.setItem('tb-seeded', '1');
      for (const [k, v] of Object.entries(items)) localStorage.setItem('tb:' + k, v);
    }, plan.prefs[String(shot.start.level)]);
  }
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => {
    if (/\[error\]|abort|unwired seam/i.test(m.text())) problems.push(m.text());
  });
  try {
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => window.towerBrawl && window.towerBrawl.scene && window.towerBrawl.scene(), null,
      { timeout: 90000 });
    const report = (name) => page.evaluate((n) => window.towerBrawl.report(n), name);
    const state = async () => ({ session: await report('session'), meta: await report('meta'), play: await report('play'),
      ads: await report('ads') });
    const box = await page.locator('#canvas').boundingBox();
    const cdp = await context.newCDPSession(page);
    const toCss = async (p) => {
      const [cw, ch] = await page.evaluate(() => [document.querySelector('#canvas').width,
        document.querySelector('#canvas').height]);
      return { x: box.x + (p[0] * box.width) / cw, y: box.y + (p[1] * box.height) / ch };
    };
    const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y }],
    });
    const tap = async (path) => {
      const p = await page.evaluate((q) => window.towerBrawl.screenPoint(q), path);
      if (!p) throw new Error(`nothing to tap at ${path}`);
      const at = await toCss(p);
      await touch('touchStart', at);
      await page.waitForTimeout(60);
      await touch('touchEnd', at);
    };
    const closeAdIfUp = async (s) => {
      if (!s.ads || !s.ads.screen.showing || !s.ads.screen.canClose) return false;
      if (s.ads.screen.type === 'Rewarded' && s.ads.screen.countdown !== 0) return false;
      await tap('AdScreen/Overlay/Close');
      return true;
    };
    const steps = {
      async wait(step) { await page.waitForTimeout(step.wait * 1000); },
      async frames(step) { await page.waitForTimeout((step.frames * 1000) / 60); },
      async tap(step) { await tap(step.tap); await page.waitForTimeout(100); },
      async dragHero(step) {
        const b = await report('board');
        const [tower, floor] = step.dragHero;
        const from = await toCss(b.hero.screen), to = await toCss(b.towers[tower][floor].screen);
        await touch('touchStart', from);
        await page.waitForTimeout(50);
        for (let i = 1; i <= 4; ++i) {
          await touch('touchMove', { x: from.x + ((to.x - from.x) * i) / 4, y: from.y + ((to.y - from.y) * i) / 4 });
          await page.waitForTimeout(20);
        }
        await touch('touchEnd', to);
      },
      async waitUntil(step) {
        const target = step.waitUntil;
        const dismiss = typeof step.dismiss === 'string' ? [step.dismiss] : step.dismiss || [];
        const reached = target === 'playable' ? (s) => s.play.playable : shownChecks[target];
        if (!reached) throw new Error(`the page cannot tell when ${target} shows`);
        const answered = new Map();
        const end = Date.now() + (step.timeout || 10) * 1000 * 2;  // swiftshader runs slower than the fixed clock
        // The page runs slower than the fixed clock: a popup due in a moment
        // (the daily reward over the menu) may not be up yet, so a button
        // counts once it stayed clear for a while.
        const hold = target === 'playable' ? 0 : 2500;
        let since = null;
        for (;;) {
          const s = await state();
          if (reached(s) && !(s.ads && s.ads.screen.showing)) {
            since = since ?? Date.now();
            if (Date.now() - since >= hold) return;
          } else {
            since = null;
          }
          if (Date.now() > end) throw new Error(`still waiting for ${target}: ${s.play.holding}`);
          if (await closeAdIfUp(s)) continue;
          if (s.ads && s.ads.screen.showing) {  // an ad over the game takes every tap
            await page.waitForTimeout(200);
            continue;
          }
          for (const path of dismiss) {
            const up = shownChecks[path] && shownChecks[path](s);
            // Tapped again when still up after a while (a tap while it was
            // still opening does nothing).
            if (!up) answered.delete(path);
            else if (!answered.has(path) || Date.now() - answered.get(path) > 2500) {
              await page.waitForTimeout(800);  // let it open
              await tap(path);
              answered.set(path, Date.now());
            }
          }
          await page.waitForTimeout(100);
        }
      },
    };
    for (const step of shot.steps) {
      const kind = Object.keys(step).find((k) => steps[k]);
      if (!kind) throw new Error(`step ${JSON.stringify(step)} is not played in the browser`);
      await steps[kind](step);
    }
    await page.waitForTimeout(shot.at * 1000);
    writeFileSync(join(out, `${shot.name}.png`), await page.screenshot());
    if (problems.length) console.log(`     ${shot.name}: the page logged ${problems.slice(0, 3).join(' | ')}`);
    console.log(`ok   web    ${shot.name.padEnd(20)} -> ${join(out, shot.name + '.png')}`);
  } catch (e) {
    ++failures;
    console.log(`FAIL web    ${shot.name}: ${e.message}`);
    try { writeFileSync(join(out, `${shot.name}-failed.png`), await page.screenshot()); } catch {}
  } finally {
    await context.close();
  }
}

try {
  for (const shot of plan.shots) await playShot(shot);
} finally {
  await browser.close();
  server.close();
}
process.exit(failures ? 1 : 0);
