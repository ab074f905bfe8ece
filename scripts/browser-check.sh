#!/usr/bin/env bash
# Renders the demo run's summary page in a headless browser (Debian's
# chromium, installed with apt-get when missing, like python3 for the picture
# and poppler-utils for the printed text): the page must load without a console
# message, read no file but itself, hold its fourteen charts, and its picture
# must not be blank; laid out 1280 and 400 px wide it must fit the window
# (charts in their aspect, wide tables in their scrolling box), and printed on
# A4 and on Letter every word of its tables' headings must be in the PDF's
# text, none past a page's edge. Then the same rendering checks for combine's
# comparison page of the demo's TARNE and DS472 runs (its fourteen charts).
# The PNGs and PDFs are left in build/browser-check/.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v chromium >/dev/null 2>&1 || need+=(chromium)
command -v python3 >/dev/null 2>&1 || need+=(python3)
command -v pdftotext >/dev/null 2>&1 || need+=(poppler-utils)
scripts/apt-install.sh ${need[@]+"${need[@]}"}

./demo.sh >/dev/null
out="$PWD/build/browser-check"
mkdir -p "$out"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT

flags=(--headless --disable-gpu --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$profile"
       --hide-scrollbars --window-size=1100,1800 --enable-logging=stderr --v=1)
# The sandbox cannot start as root; otherwise it stays on.
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)

failed=0
# check_page PAGE NAME CHARTS: the page renders to NAME.png with CHARTS charts.
check_page() {
  local page=$1 name=$2 expected=$3 bad=0
  timeout 120 chromium "${flags[@]}" --screenshot="$out/$name.png" "file://$page" \
    >"$out/$name-screenshot.log" 2>&1
  timeout 120 chromium "${flags[@]}" --dump-dom "file://$page" >"$out/$name-dom.html" \
    2>"$out/$name-dom.log"
  # The page has no script: any console message at all is a fault.
  if grep -h -e ':CONSOLE' -e 'Uncaught' "$out/$name-screenshot.log" "$out/$name-dom.log"; then
    echo "browser check: console messages while loading $page" >&2
    bad=1
  fi
  # Every file the page makes the browser read, besides the page itself.
  if grep -h 'FileURLLoader::Start:' "$out/$name-screenshot.log" "$out/$name-dom.log" |
      grep -v -F "file://$page"; then
    echo "browser check: $page reads other files" >&2
    bad=1
  fi
  local charts
  charts=$( (grep -o '<svg' "$out/$name-dom.html" || true) | wc -l)
  if [ "$charts" -ne "$expected" ]; then
    echo "browser check: $charts charts in the rendered $page, $expected expected" >&2
    bad=1
  fi
  [ -s "$out/$name.png" ] || { echo "browser check: no screenshot of $page" >&2; exit 1; }
  python3 tests/browser/check_png.py "$out/$name.png" || bad=1
  [ "$bad" -eq 0 ] && echo "browser check: $page renders ($out/$name.png)"
  [ "$bad" -eq 0 ] || failed=1
}

# check_layout PAGE NAME: laid out at 1280 and 400 px, printed on A4 and Letter.
check_layout() {
  local page=$1 name=$2 width paper bad=0
  for width in 1280 400; do
    python3 tests/browser/page_layout.py probe "$page" "$out/$name-$width.html" "$width"
    timeout 120 chromium "${flags[@]}" --window-size=1400,1400 --dump-dom \
      "file://$out/$name-$width.html" >"$out/$name-$width-dom.html" 2>"$out/$name-$width.log"
    python3 tests/browser/page_layout.py faults "$out/$name-$width-dom.html" "$width" || bad=1
  done
  for paper in A4 letter; do
    python3 tests/browser/page_layout.py probe "$page" "$out/$name-$paper.html" "$paper"
    timeout 180 chromium "${flags[@]}" --no-pdf-header-footer --print-to-pdf="$out/$name-$paper.pdf" \
      "file://$out/$name-$paper.html" >"$out/$name-$paper.log" 2>&1
    [ -s "$out/$name-$paper.pdf" ] || { echo "browser check: $page not printed on $paper" >&2; exit 1; }
    pdftotext -bbox "$out/$name-$paper.pdf" "$out/$name-$paper-words.html"
    python3 tests/browser/page_layout.py pdf "$page" "$out/$name-$paper-words.html" || bad=1
  done
  [ "$bad" -eq 0 ] && echo "browser check: $page lays out at 1280 and 400 px and prints whole"
  [ "$bad" -eq 0 ] || failed=1
}

check_page "$PWD/demo/out/tarne_summary.html" summary 18
check_layout "$PWD/demo/out/tarne_summary.html" summary
build/VUZAduda combine --html demo/out/compare.html TARNE=demo/out/tarne_matched.csv \
  DS472=demo/out/ds472_matched.csv >/dev/null 2>&1
check_page "$PWD/demo/out/compare.html" compare 18
exit "$failed"
