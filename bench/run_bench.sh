#!/usr/bin/env bash
# Times whole runs on a generated case larger than the demo and prints figures.
# Usage: bench/run_bench.sh [days] [stations] [nx ny nz]   (default: 31 days, 500 stations, 100 100 10)
set -euo pipefail
cd "$(dirname "$0")/.."
days=${1:-31}; stations=${2:-500}; nx=${3:-100}; ny=${4:-100}; nz=${5:-10}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target VUZAduda vz_demo >/dev/null
dir=${BENCH_DIR:-/tmp/vuzaduda_bench_${days}d_${stations}s_${nx}x${ny}x${nz}}
[ -f "$dir/calmet_demo.dat" ] || build/tools/demo/vz_demo "$dir" --days "$days" --stations "$stations" --grid "$nx" "$ny" "$nz" >/dev/null
exe=$PWD/build/VUZAduda
cd "$dir"
echo "case: $days days, $stations stations, grid $nx x $ny x $nz"
echo "model file: $(du -h calmet_demo.dat | cut -f1), TARNE lines: $(wc -l < obs_tarne.txt)"
TIMEFORMAT=%R
seconds() { { time "$@" >/dev/null 2>>out/stop.txt; } 2>&1; }
: >out/stop.txt
cat_s=$(seconds cat calmet_demo.dat)
for fmt in tarne ds472; do
  run_s=$(seconds "$exe" demo_$fmt.inp) || { echo "$fmt: the run failed: $(tail -n 1 out/stop.txt)"; exit 1; }
  echo "$fmt: run ${run_s} s (cat of the model file ${cat_s} s): $(tail -n 1 out/stop.txt)"
done
