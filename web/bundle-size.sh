#!/usr/bin/env bash
# Prints the size of a browser bundle folder, raw and gzip-compressed (what
# a server with compression sends).
set -euo pipefail
site="${1:?usage: bundle-size.sh <site folder>}"
total_raw=0
total_gz=0
for f in "$site"/*.html "$site"/*.js "$site"/*.wasm "$site"/*.data; do
  [ -f "$f" ] || continue
  raw=$(stat -c %s "$f")
  gz=$(gzip -9 -c "$f" | wc -c)
  total_raw=$((total_raw + raw))
  total_gz=$((total_gz + gz))
  printf '%-28s %10d bytes  %10d gzip\n' "$(basename "$f")" "$raw" "$gz"
done
printf '%-28s %10d bytes  %10d gzip\n' "total" "$total_raw" "$total_gz"
