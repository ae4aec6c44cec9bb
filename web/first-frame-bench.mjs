// Loads the game's web build in headless Chromium (software WebGL) from a
// loopback server several times and prints the time from navigation to the
// first frame the game hands to the browser (web/bundle-size.sh gives the
// download's size).
//   node web/first-frame-bench.mjs <site folder> [runs]
// Build the site first: web/build-and-serve.sh --build-only
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';
import { startServer } from './serve.mjs';

const site = process.argv[2];
const runs = Number(process.argv[3] || 7);
if (!site) {
  console.error('usage: node web/first-frame-bench.mjs <site folder> [runs]');
  process.exit(2);
}

function findChromium() {
  if (process.env.TB_CHROMIUM) return process.env.TB_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no Chromium on PATH');
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const server = await startServer({ root: site, port: 0 });
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: findChromium(),
  headless: true,
  // Audio as after a player's first tap, so sounds are synthesised as in play.
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--autoplay-policy=no-user-gesture-required'],
});
const first = [];
const marks = {};  // start-up marks by name: milliseconds from the top of main
const mainStart = [];
let failed = false;
try {
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
    const page = await context.newPage();
    const problems = [];
    page.on('console', (m) => {
      if (/\[error\]|abort|exception|no sound/i.test(m.text())) problems.push(m.text());
      if (/synthesised ahead|Audio: output/.test(m.text())) console.log(`  ${m.text()}`);
    });
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => window.towerBrawl && window.towerBrawl.firstFrameMs > 0, null,
      { timeout: 60000 });
    const shown = await page.evaluate(() => ({ at: window.towerBrawl.firstFrameMs, marks: window.towerBrawl.startMarks }));
    first.push(shown.at);
    for (const [name, ms] of Object.entries(shown.marks || {})) (marks[name] = marks[name] || []).push(ms);
    if (shown.marks && shown.marks.firstFrame !== undefined) mainStart.push(shown.at - shown.marks.firstFrame);
    // Long enough for the loading scene to synthesise the sounds ahead.
    if (i === 0) await page.waitForTimeout(10000);
    if (problems.length) {
      console.error(problems.join('\n'));
      failed = true;
    }
    await context.close();
  }
  console.log(`first frame: median ${median(first).toFixed(0)} ms of ${runs} loads ` +
              `(min ${Math.min(...first).toFixed(0)}, max ${Math.max(...first).toFixed(0)})`);
  // Where the time goes: the download and compile before main, then the game's own marks.
  if (mainStart.length)
    console.log(`  main starts at ${median(mainStart).toFixed(0)} ms; then (medians, ms from main) ` +
                Object.entries(marks).map(([name, v]) => `${name} ${median(v).toFixed(0)}`).join(', '));
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
