#!/usr/bin/env bash
# Builds VUZAduda, generates the demonstration case if it is not there yet,
# runs it with both observation formats, the TARNE case on the model file in
# the newer CALMET layout too, the same observations as CSV tables, the
# same model fields as a WRF output file, and the UTM case, with the statistics CSV, the
# pairs CSV and the summary page beside the reports, and shows where they are.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target VUZAduda vz_demo vz_demo_utm
[ -f demo/calmet_demo.dat ] && [ -f demo/calmet_demo_v21.dat ] && [ -f demo/demo_csv.inp ] &&
  [ -f demo/demo_wrf.inp ] ||
  build/tools/demo/vz_demo demo
[ -f demo/calmet_utm.dat ] || build/tools/demo/vz_demo_utm demo
mkdir -p demo/out
cd demo
for fmt in tarne ds472 tarne_v21 csv utm wrf; do
  if ../build/VUZAduda demo_$fmt.inp --csv out/${fmt}_statistics.csv \
      --pairs-csv out/${fmt}_matched.csv --html out/${fmt}_summary.html \
      >out/${fmt}_console.log 2>out/${fmt}_stop.txt; then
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
for r in hourly daily station pairs; do
  cmp -s out/tarne_$r.csv out/csv_$r.csv || { echo "csv: $r report differs" >&2; exit 1; }
done
echo "csv: the reports of the observations as CSV tables are those of the TARNE file"
# Every statistic of the WRF file within 0.01 of the CALMET file's (the same fields).
awk -F, 'NR == FNR { line[FNR] = $0; next }
  { n = split(line[FNR], a, ",")
    if (n != NF) { bad = 1; next }
    for (k = 1; k <= NF; ++k)
      if ($k != a[k] && !($k ~ /^-?[0-9.]+(e-?[0-9]+)?\r?$/ && (($k - a[k])^2) <= 0.0001)) bad = 1 }
  END { exit bad || FNR != length(line) }' out/tarne_statistics.csv out/wrf_statistics.csv ||
  { echo "wrf: the statistics differ from the CALMET file's by more than 0.01" >&2; exit 1; }
echo "wrf: the statistics of the WRF file of the same fields are those of the CALMET file within 0.01"
echo
echo "Daily summary of the TARNE run (demo/out/tarne_daily.csv):"
cut -c1-60 out/tarne_daily.csv
echo
echo "Reports are in demo/out/:"
ls out
echo
echo "Beside them, for each run:"
echo "  demo/out/tarne_statistics.csv   statistics of every hour, day, station-day, the period"
echo "                                  and each station over it, with counts (tidy CSV)"
echo "  demo/out/tarne_matched.csv      every matched observed/predicted pair (tidy CSV)"
echo "  demo/out/tarne_summary.html     the one-page summary: open it in a browser"
echo "  (and the same three for ds472_, tarne_v21_, csv_, utm_ and wrf_)"
