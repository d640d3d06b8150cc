#!/usr/bin/env bash
# Renders a benchreport chart in headless Chromium and checks the picture.
#
#   render_svg_test.sh BENCHREPORT
#
# The chart of the two sample runs in testdata/ is loaded as Chromium parses
# it (which must find no XML error and every bar) and screenshot to an
# 800x600 PNG, which must be that size and carry far more than a blank page
# rendered the same way. Exits 77, which CTest reports as skipped, when
# Chromium (Debian's chromium package) is not installed.
set -uo pipefail

if ! command -v chromium >/dev/null; then
  echo "SKIP: chromium is not installed (Debian package chromium)"
  exit 77
fi

benchreport=$1
testdata=$(cd "$(dirname "$0")/testdata" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$benchreport" -svg "$work/chart.svg" "$testdata/dispatch-cost-100x.txt" \
    "$testdata/dispatch-cost-10000x.txt" >/dev/null ||
  fail "benchreport could not write the chart"
printf '%s\n' '<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600">' \
    '<rect width="800" height="600" fill="white"/></svg>' >"$work/blank.svg"

chromium_flags=(--headless --disable-gpu --no-first-run
                --disable-background-networking --disable-component-update
                --disable-sync)
# Chromium refuses to start its sandbox as root.
[[ $(id -u) -eq 0 ]] && chromium_flags+=(--no-sandbox)

# chromium NAME ARGUMENTS... on $work/NAME.svg, with a profile of its own.
run_chromium() {
  local name=$1
  shift
  timeout 60 chromium "${chromium_flags[@]}" \
      --user-data-dir="$work/profile-$name-$RANDOM" "$@" "$work/$name.svg" \
      2>>"$work/chromium.log"
}

dom=$(run_chromium chart --dump-dom) || fail "chromium could not load the chart"
[[ $dom == *parsererror* ]] && fail "chromium found XML errors: $dom"
bars=$(grep -o '<rect class="bar ' <<<"$dom" | wc -l)
# Eight benchmarks, each in both runs.
[[ $bars -eq 16 ]] || fail "chromium sees $bars bars, want 16"

for name in chart blank; do
  run_chromium "$name" --screenshot="$work/$name.png" --window-size=800,600 \
      >/dev/null || { cat "$work/chromium.log"; fail "no screenshot of $name"; }
  [[ -s $work/$name.png ]] || fail "$name.png is empty"
done

# The PNG's IHDR chunk holds the width and height as 32-bit big-endian
# numbers at bytes 16 to 23.
read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$work/chart.png")
width=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
[[ $width -eq 800 && $height -eq 600 ]] ||
  fail "screenshot is ${width}x${height}, want 800x600"

chart_bytes=$(stat -c %s "$work/chart.png")
blank_bytes=$(stat -c %s "$work/blank.png")
# Bars, whiskers and text compress far worse than white: about 45 kB against
# under 3 kB when this was written.
((chart_bytes > 4 * blank_bytes)) ||
  fail "chart.png has $chart_bytes bytes, a blank page $blank_bytes: nothing drawn?"
echo "PASS: ${width}x${height} PNG of $chart_bytes bytes (blank: $blank_bytes), $bars bars"
