#!/usr/bin/env bash
# The README's recipe for many runs, as a user would run it: one control file
# per month, the months run side by side by GNU parallel, each with
# --pairs-csv, then one combine; its period and station-period rows are held
# against one run over the same three months (equal to float rounding: the
# pooled order of the values may differ from the run's).
# Usage: many_runs_check.sh VUZADUDA VZ_DEMO WORK_FOLDER
set -euo pipefail
exe=$1 demo=$2 work=$3
if ! command -v parallel >/dev/null 2>&1; then
  echo "SKIPPED: GNU parallel is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
rm -rf "$work" && mkdir -p "$work" && cd "$work"
# 64 days from 1 July: July, August and two days of September.
"$demo" . --days 64 --stations 9 --grid 12 10 2 >/dev/null
month() {  # month FILE-STEM BEGIN END
  sed -e "s|out/tarne_|out/$1_|" \
      -e "s|^Begin (local) .*|Begin (local)       $2|" \
      -e "s|^End (local) .*|End (local)         $3|" demo_tarne.inp >"$1.inp"
}
month month_07 "2008 7 1 0" "2008 7 31 23"
month month_08 "2008 8 1 0" "2008 8 31 23"
month month_09 "2008 9 1 0" "2008 9 2 23"
month whole "2008 7 1 0" "2008 9 2 23"

# The recipe: every month at once, then the months pooled under one label.
parallel --halt now,fail=1 "'$exe' {} --pairs-csv out/{.}.csv >out/{.}.log 2>&1" \
  ::: month_07.inp month_08.inp month_09.inp
"$exe" combine --csv out/summer.csv \
  summer=out/month_07.csv summer=out/month_08.csv summer=out/month_09.csv \
  >out/combine.log 2>&1
"$exe" whole.inp --csv out/whole.csv >out/whole.log 2>&1

python3 - out/whole.csv out/summer.csv <<'PY'
import csv, math, sys
def rows(path, drop_run):
    with open(path, newline='') as f:
        r = list(csv.DictReader(f))
    if drop_run:
        for row in r:
            assert row.pop('run') == 'summer', row
    return [row for row in r if row['scope'] in ('period', 'station-period')]
whole, summer = rows(sys.argv[1], False), rows(sys.argv[2], True)
problems, exact = [], True
if len(whole) != len(summer) or len(whole) < 8:
    problems.append(f'{len(whole)} rows of the run, {len(summer)} of combine')
for a, b in zip(whole, summer):
    for k in a:
        x, y = a[k], b[k]
        if x == y:
            continue
        exact = False
        try:
            fx, fy = float(x), float(y)
        except ValueError:
            problems.append(f'{a["scope"]} {a["station"]} {a["variable"]} {k}: {x} and {y}')
            continue
        # A few units in the last place of a 32-bit float.
        if k.startswith('n_') or abs(fx - fy) > 4 * 2.0 ** (math.frexp(max(abs(fx), abs(fy)))[1] - 24):
            problems.append(f'{a["scope"]} {a["station"]} {a["variable"]} {k}: {x} and {y}')
for p in problems[:10]:
    print('DIFFERS:', p)
if problems:
    sys.exit(1)
print(f'{len(whole)} period and station-period rows agree' + (' bit for bit' if exact else ' to float rounding'))
PY
