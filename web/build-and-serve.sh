#!/usr/bin/env bash
# Builds the browser bundle of the game and serves it on the loopback
# address: http://127.0.0.1:8080/ (another port with --port N; --build-only
# stops after the build).
set -euo pipefail
cd "$(dirname "$0")/.."
port=8080
serve=1
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="${2:?--port needs a number}"; shift 2 ;;
    --build-only) serve=0; shift ;;
    *) echo "build-and-serve.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done
cmake --preset web >/dev/null
if ! cmake --build --preset web --target towerbrawl -j "$(tools/build-jobs)"; then
  echo "The browser build of towerbrawl failed (see above)." >&2
  exit 1
fi
site=build/web/web/site
web/bundle-size.sh "$site"
[ "$serve" = 1 ] || exit 0
exec node web/serve.mjs "$site" "$port"
