// Where the browser the web tests and tools drive lives: $TB_CHROMIUM, or
// the first Chromium on PATH.
import { execFileSync } from 'node:child_process';

export function findChromium() {
  if (process.env.TB_CHROMIUM) return process.env.TB_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no Chromium on PATH');
}
