#!/usr/bin/env bash
# Runs a generated month of 2000 stations once under ThreadSanitizer, both
# observation formats with every option, and holds its reports against those
# of the plain build: a data race fails the run, and the threads must not
# change a digit.
#
#   scripts/tsan-large-case.sh TSAN_BUILD_DIR [PLAIN_BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tsan=$(cd "${1:?usage: scripts/tsan-large-case.sh TSAN_BUILD_DIR [PLAIN_BUILD_DIR]}" && pwd)
plain=$(cd "${2:-$root/build}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vz_tsan_case.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$plain/tools/demo/vz_demo" "$work/case" --days 31 --stations 2000 >/dev/null
cd "$work/case"
for fmt in tarne ds472; do
  for build in plain tsan; do
    exe=$plain/VUZAduda
    [ $build = tsan ] && exe=$tsan/VUZAduda
    rm -rf out && mkdir out
    if ! TSAN_OPTIONS=halt_on_error=1 "$exe" "demo_$fmt.inp" --csv out/statistics.csv \
        --pairs-csv out/matched.csv --html out/summary.html >out/console.txt 2>out/stderr.txt; then
      echo "tsan-large-case: the $build run of demo_$fmt.inp failed:" >&2
      tail -n 40 out/stderr.txt >&2
      exit 1
    fi
    mkdir -p "$work/$build"
    mv out "$work/$build/$fmt"
  done
  if ! diff -r "$work/plain/$fmt" "$work/tsan/$fmt" >/dev/null; then
    echo "tsan-large-case: demo_$fmt.inp gives other outputs under ThreadSanitizer" >&2
    diff -r "$work/plain/$fmt" "$work/tsan/$fmt" | head -n 20 >&2
    exit 1
  fi
  echo "tsan-large-case: demo_$fmt.inp: no race, the same outputs as the plain build"
done
