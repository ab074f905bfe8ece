#!/usr/bin/env bash
# Builds VUZAduda, generates the demonstration case if it is not there yet,
# runs it with both observation formats (and the TARNE case on the model file
# in the newer CALMET layout too) and shows where the reports are.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target VUZAduda vz_demo
[ -f demo/calmet_demo.dat ] && [ -f demo/calmet_demo_v21.dat ] || build/tools/demo/vz_demo demo
mkdir -p demo/out
cd demo
for fmt in tarne ds472 tarne_v21; do
  if ../build/VUZAduda demo_$fmt.inp >out/${fmt}_console.log 2>out/${fmt}_stop.txt; then
    echo "$fmt: $(cat out/${fmt}_stop.txt)"
  else
    echo "$fmt: the run failed (exit $?):" >&2
    cat out/${fmt}_stop.txt >&2
    exit 1
  fi
done
for r in hourly daily station pairs; do
  cmp -s out/tarne_$r.csv out/tarne_v21_$r.csv || { echo "tarne_v21: $r report differs" >&2; exit 1; }
done
echo "tarne_v21: the reports of the 2.1 model file are those of the 2.0 one"
echo
echo "Daily summary of the TARNE run (demo/out/tarne_daily.csv):"
cut -c1-60 out/tarne_daily.csv
echo
echo "Reports are in demo/out/:"
ls out
