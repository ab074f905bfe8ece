#!/usr/bin/env bash
# The WRF sampling benchmark: a year of hourly WRF output on a 200 x 200 grid
# sampled at 500 stations by a whole run, against `ncdump -v T2` of the same
# file (both from the page cache: the file is read once before timing).
# Prints the best of ROUNDS times of each and their ratio.
#
#   tools/bench/wrf_sampling.sh [FOLDER] [ROUNDS] [options of wrf_bench_case]
#
# FOLDER (default /tmp/vz_wrf_bench) gets the case (about 7 GB) unless it is
# there already; ncdump comes with Debian's netcdf-bin (scripts/install-deps.sh --bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:-/tmp/vz_wrf_bench}
rounds=${2:-3}
shift $(( $# < 2 ? $# : 2 ))
command -v ncdump >/dev/null || { echo "wrf_sampling: ncdump is missing (apt-get install netcdf-bin)" >&2; exit 1; }
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j4 --target VUZAduda wrf_bench_case >/dev/null
[ -f "$dir/bench_wrf.inp" ] || "$root/build/tools/wrf_bench_case" "$dir" "$@"
cd "$dir"
cat wrfout_bench.nc >/dev/null
best() {  # best wall time of $rounds runs of the command, seconds
  local b=
  for _ in $(seq "$rounds"); do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    b=$(awk -v a="$t1" -v z="$t0" -v b="$b" 'BEGIN { t = a - z; print (b == "" || t < b) ? t : b }')
  done
  echo "$b"
}
size=$(stat -c %s wrfout_bench.nc)
ours=$(best "$root/build/VUZAduda" bench_wrf.inp)
dump=$(best ncdump -v T2 wrfout_bench.nc)
awk -v o="$ours" -v d="$dump" -v s="$size" 'BEGIN {
  printf "file:                       %.0f MB\n", s / 1e6
  printf "VUZAduda run (sampling):    %8.2f s\n", o
  printf "ncdump -v T2:               %8.2f s\n", d
  printf "ratio (run / ncdump):       %8.3f\n", o / d
}'
