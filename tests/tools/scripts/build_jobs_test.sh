#!/usr/bin/env bash
# The build scripts' job count: never more than the cores, never below one,
# and the scripts that build take it from tools/build-jobs.
set -uo pipefail
cd "$(dirname "$0")/../../.."
cores=$(nproc)
fails=0
check() {  # check SETTING WANT
  got=$(TB_BUILD_JOBS="$1" tools/build-jobs 2>/dev/null)
  if [ "$got" != "$2" ]; then echo "FAIL: TB_BUILD_JOBS='$1' gave '$got', want '$2'"; fails=$((fails + 1)); fi
}
check "" "$cores"
check 1 1
check 0 1
check $((cores + 7)) "$cores"
check 999999 "$cores"
if TB_BUILD_JOBS=lots tools/build-jobs >/dev/null 2>&1; then echo "FAIL: a word was taken as a job count"; fails=$((fails + 1)); fi
# A literal or nproc job count in a build script would undo the limit.
for f in run-tests play web/build-and-serve.sh web/tests/run-browser-test.sh tools/screens/take-screens tools/fuzz/run-fuzzers; do
  if grep -nE -- '-j *"?\$\(nproc\)|-j *[0-9]|"-j", *"[0-9]' "$f"; then echo "FAIL: $f sets its own job count"; fails=$((fails + 1)); fi
  grep -q "build-jobs" "$f" || { echo "FAIL: $f does not use tools/build-jobs"; fails=$((fails + 1)); }
done
[ "$fails" -eq 0 ] && echo "build jobs: all checks passed"
exit $((fails > 0))
