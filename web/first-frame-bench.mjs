// Loads the game's web build in headless Chromium (software WebGL) from a
// loopback server several times and prints the time from navigation to the
// first frame the game hands to the browser, and how long the page spent
// building the first scene and then the play scene (web/bundle-size.sh gives
// the download's size).
//   node web/first-frame-bench.mjs <site folder> [runs] [baseline site folder]
// With a baseline the two sites load in turn (A B A B ...), so both see the
// same machine load, and the medians of the pairwise ratios are printed too.
// TB_CPU_SLOWDOWN=4 runs the page's own thread four times slower (Chromium's
// CPU throttling), as on a slow phone or a busy machine.
// Build the site first: web/build-and-serve.sh --build-only
import { chromium } from 'playwright-core';
import { findChromium } from './chromium.mjs';
import { startServer } from './serve.mjs';

const site = process.argv[2];
const runs = Number(process.argv[3] || 7);
const baseline = process.argv[4];
if (!site || !(runs >= 1)) {
  console.error('usage: node web/first-frame-bench.mjs <site folder> [runs] [baseline site folder]');
  process.exit(2);
}

const slowdown = Number(process.env.TB_CPU_SLOWDOWN || 1);
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

async function serve(root, label) {
  const server = await startServer({ root, port: 0 });
  return {
    label, server, origin: `http://127.0.0.1:${server.address().port}`,
    first: [], firstScene: [], playScene: [], mainStart: [], marks: {}, warm: false,
  };
}

// One load of a site: its figures go into the site's lists.
async function load(browser, s) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const page = await context.newPage();
  if (slowdown > 1)
    await (await context.newCDPSession(page)).send('Emulation.setCPUThrottlingRate', { rate: slowdown });
  const problems = [];
  page.on('console', (m) => {
    if (/\[error\]|abort|exception|no sound/i.test(m.text())) problems.push(m.text());
    if (/synthesised ahead|Audio: output/.test(m.text())) console.log(`  ${s.label}: ${m.text()}`);
  });
  try {
    await page.goto(`${s.origin}/index.html`);
    await page.waitForFunction(() => window.towerBrawl && window.towerBrawl.firstFrameMs > 0, null,
      { timeout: 60000 });
    const shown = await page.evaluate(() => ({
      at: window.towerBrawl.firstFrameMs, marks: window.towerBrawl.startMarks, built: window.towerBrawl.sceneBuildMs(),
    }));
    s.first.push(shown.at);
    s.firstScene.push(shown.built);
    for (const [name, ms] of Object.entries(shown.marks || {})) (s.marks[name] = s.marks[name] || []).push(ms);
    if (shown.marks && shown.marks.firstFrame !== undefined) s.mainStart.push(shown.at - shown.marks.firstFrame);
    await page.waitForFunction(() => window.towerBrawl.scene() === 'Gameplay', null, { timeout: 60000 });
    s.playScene.push((await page.evaluate(() => window.towerBrawl.sceneBuildMs())) - shown.built);
    // The first load stays long enough for the sounds to be synthesised ahead.
    if (!s.warm) await page.waitForTimeout(6000);
    s.warm = true;
  } finally {
    await context.close();
  }
  if (problems.length) throw new Error(`${s.label}: ${problems.join('\n')}`);
}

function print(s) {
  const n = s.first.length;
  console.log(`${s.label}first frame: median ${median(s.first).toFixed(0)} ms of ${n} loads ` +
              `(min ${Math.min(...s.first).toFixed(0)}, max ${Math.max(...s.first).toFixed(0)})`);
  console.log(`  scene builds: first scene median ${median(s.firstScene).toFixed(0)} ms, ` +
              `play scene median ${median(s.playScene).toFixed(0)} ms ` +
              `(max ${Math.max(...s.firstScene).toFixed(0)}, ${Math.max(...s.playScene).toFixed(0)})`);
  // Where the time goes: the download and compile before main, then the game's own marks.
  if (s.mainStart.length)
    console.log(`  main starts at ${median(s.mainStart).toFixed(0)} ms; then (medians, ms from main) ` +
                Object.entries(s.marks).map(([name, v]) => `${name} ${median(v).toFixed(0)}`).join(', '));
}

const sites = [await serve(site, baseline ? 'A ' : '')];
if (baseline) sites.push(await serve(baseline, 'B '));
const browser = await chromium.launch({
  executablePath: findChromium(),
  headless: true,
  // Audio as after a player's first tap, so sounds are synthesised as in play.
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--autoplay-policy=no-user-gesture-required'],
});
let failed = false;
try {
  for (let i = 0; i < runs; ++i)
    for (const s of sites) await load(browser, s);
  for (const s of sites) print(s);
  if (baseline) {
    const [a, b] = sites;
    const ratio = (key) => median(a[key].map((v, i) => v / b[key][i])).toFixed(2);
    console.log(`A/B (median of pairwise ratios): first frame ${ratio('first')}, ` +
                `first scene ${ratio('firstScene')}, play scene ${ratio('playScene')}`);
  }
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  for (const s of sites) s.server.close();
}
process.exit(failed ? 1 : 0);
