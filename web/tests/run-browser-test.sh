#!/usr/bin/env bash
# Builds the platform check program for the browser and runs it in Chromium.
# Called by CTest (registered only where emscripten, node and chromium exist).
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset web >/dev/null
cmake --build --preset web --target tb_web_smoke -j "$(nproc)"
if [ ! -d web/node_modules/playwright-core ]; then
  # Browser driver only: the system's Chromium is used.
  if ! PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix web --no-audit --no-fund; then
    echo "Skipped: playwright-core could not be installed (npm ci in web/ failed)" >&2
    exit 77
  fi
fi
exec node web/tests/smoke.test.mjs build/web/web/smoke/site
