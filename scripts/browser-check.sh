#!/usr/bin/env bash
# Renders the demo run's summary page in a headless browser (Debian's
# chromium, installed with apt-get when missing, like python3 for the picture): the page must load without a console
# message, read no file but itself, hold its nine charts, and its picture
# must not be blank. The PNG is left in build/browser-check/.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v chromium >/dev/null 2>&1 || need+=(chromium)
command -v python3 >/dev/null 2>&1 || need+=(python3)
scripts/apt-install.sh ${need[@]+"${need[@]}"}

./demo.sh >/dev/null
page="$PWD/demo/out/tarne_summary.html"
out="$PWD/build/browser-check"
mkdir -p "$out"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT

flags=(--headless --disable-gpu --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$profile"
       --hide-scrollbars --window-size=1100,1800 --enable-logging=stderr --v=1)
# The sandbox cannot start as root; otherwise it stays on.
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)

timeout 120 chromium "${flags[@]}" --screenshot="$out/summary.png" "file://$page" \
  >"$out/screenshot.log" 2>&1
timeout 120 chromium "${flags[@]}" --dump-dom "file://$page" >"$out/dom.html" 2>"$out/dom.log"

failed=0
# The page has no script: any console message at all is a fault.
if grep -h -e ':CONSOLE' -e 'Uncaught' "$out/screenshot.log" "$out/dom.log"; then
  echo "browser check: console messages while loading the page" >&2
  failed=1
fi
# Every file the page makes the browser read, besides the page itself.
if grep -h 'FileURLLoader::Start:' "$out/screenshot.log" "$out/dom.log" | grep -v -F "file://$page"; then
  echo "browser check: the page reads other files" >&2
  failed=1
fi
charts=$( (grep -o '<svg' "$out/dom.html" || true) | wc -l)
if [ "$charts" -ne 9 ]; then
  echo "browser check: $charts charts in the rendered page, 9 expected" >&2
  failed=1
fi
[ -s "$out/summary.png" ] || { echo "browser check: no screenshot" >&2; exit 1; }
python3 tests/browser/check_png.py "$out/summary.png" || failed=1
[ "$failed" -eq 0 ] && echo "browser check: the summary page renders ($out/summary.png)"
exit "$failed"
