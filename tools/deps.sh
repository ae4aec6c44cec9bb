#!/usr/bin/env bash
# Makes sure the Debian packages a command needs are installed.
# Usage: tools/deps.sh build|test|web
# As root it installs what is missing; otherwise it prints the apt-get line.
set -euo pipefail

build_pkgs=(build-essential cmake pkg-config libglfw3-dev libgles-dev libegl-dev
  libopenal-dev libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libglm-dev
  libstb-dev fonts-dejavu-core libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
test_pkgs=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth python3)
web_pkgs=(emscripten node-acorn chromium)

want=("${build_pkgs[@]}")
for kind in "$@"; do
  case "$kind" in
    build) ;;
    test) want+=("${test_pkgs[@]}") ;;
    web)
      want+=("${web_pkgs[@]}")
      # Node may come from elsewhere with npm bundled; Debian's npm would conflict with it.
      command -v node >/dev/null 2>&1 || want+=(nodejs)
      command -v npm >/dev/null 2>&1 || want+=(npm)
      ;;
    *) echo "deps.sh: unknown kind '$kind'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages. Install them with:"
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
  exit 1
fi
