#!/usr/bin/env bash
# The browser bundle packs the content folder when it links: a content file
# changed since the last link must make the next build link it again (asked
# of make without building: -n, with the file taken as new: -W).
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset web >/dev/null
cmake --build --preset web --target towerbrawl -j "$(tools/build-jobs)" >/dev/null
root=$(pwd)
cd build/web
plan() { make -n "$@" -f app/CMakeFiles/towerbrawl.dir/build.make app/CMakeFiles/towerbrawl.dir/build 2>&1; }
fails=0
if plan | grep -q "Linking CXX executable"; then
  echo "FAIL: the bundle just built would link again with nothing changed"
  fails=$((fails + 1))
fi
for f in content/levels/campaign/level_001.json content/prefabs/board/EnemyCharacter_A_Boss.json content/sprites/rig_shadow.json; do
  if ! plan -W "$root/$f" | grep -q "Linking CXX executable"; then
    echo "FAIL: a change to $f does not link the bundle again"
    fails=$((fails + 1))
  fi
done
[ "$fails" -eq 0 ] && echo "content relink: all checks passed"
exit $((fails > 0))
