#!/usr/bin/env bash
# Builds a browser bundle and runs its test in Chromium:
#   run-browser-test.sh [smoke|showcase|screens]
#   smoke     the platform check program (web/smoke), web/tests/smoke.test.mjs
#   showcase  the game on its showcase scene, web/tests/showcase.test.mjs
#   screens   the game on phone-shaped pages: screen setup, tutorial, outline (web/tests/screens.test.mjs)
#   campaign  the game's first twelve levels on a phone, web/tests/campaign.test.mjs
# Called by CTest (registered only where emscripten, node and chromium exist).
set -euo pipefail
cd "$(dirname "$0")/../.."
which="${1:-smoke}"
case "$which" in
  smoke) target=tb_web_smoke; site=build/web/web/smoke/site ;;
  showcase|screens|campaign) target=towerbrawl; site=build/web/web/site ;;
  *) echo "run-browser-test.sh: unknown test '$which' (smoke, showcase, screens, campaign)" >&2; exit 2 ;;
esac
cmake --preset web >/dev/null
cmake --build --preset web --target "$target" -j "$(tools/build-jobs)"
if [ ! -d web/node_modules/playwright-core ]; then
  # Browser driver only: the system's Chromium is used.
  if ! PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix web --no-audit --no-fund; then
    echo "Skipped: playwright-core could not be installed (npm ci in web/ failed)" >&2
    exit 77
  fi
fi
exec node "web/tests/$which.test.mjs" "$site"
