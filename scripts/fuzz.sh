#!/usr/bin/env bash
# fuzz.sh BUILD_FOLDER [SECONDS]: runs every fuzz target built in
# BUILD_FOLDER (configured with -DVUZ_FUZZ=ON) for SECONDS each (default 12),
# starting from its seed corpus in tests/fuzz/<target>/. New inputs found go to
# a scratch corpus, not into the seeds. Fails when any target finds a crash,
# a sanitizer report, a leak, a hang (an input over 10 s), a single allocation
# over 64 MB (no input of at most 64 KB needs one) or more than 1 GB in all;
# the input is kept in BUILD_FOLDER/fuzz-findings/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-12}
findings=$build/fuzz-findings
mkdir -p "$findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for seeds in "$root"/tests/fuzz/*/; do
  name=$(basename "$seeds")
  exe=$build/tests/fuzz/fuzz_$name
  if [ ! -x "$exe" ]; then
    echo "fuzz: no target fuzz_$name in $build" >&2
    status=1
    continue
  fi
  # Each target runs in a scratch folder of its own: files a target writes
  # (the control file's reports) stay there.
  work=$(mktemp -d "${TMPDIR:-/tmp}/vz_fuzz_$name.XXXXXX")
  mkdir "$work/corpus"
  log=$build/fuzz-$name.log
  if (cd "$work" && "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=64 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/$name-" \
        corpus "$seeds") >"$log" 2>&1; then
    echo "fuzz $name: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs," \
         "$(grep -E '^stat::new_units_added' "$log" | awk '{print $2}') new inputs, no finding"
  else
    echo "fuzz $name: FINDING (log: $log)" >&2
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -20 >&2 || true
    status=1
  fi
  rm -rf "$work"
done
exit $status
