#!/usr/bin/env bash
# Shows the edit window on a real X server (Xvfb) after Detect found the
# picture inside a letterboxed clip's bars, and saves what the screen shows
# to $TRELVIO_TEST_OUT/edit-window-autocrop.png (and the window beside it).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
app_setup autocrop
tests_bin="$(cd "$bin/.." && pwd)/tests/ui_tests"
[ -x "$tests_bin" ] || { echo "ui_tests not built: $tests_bin"; exit 1; }
start_xvfb

shot="$out/edit-window-autocrop.png"
rm -f "$shot" "$out/edit-window-autocrop-window.png"
QT_QPA_PLATFORM=xcb TRELVIO_AUTOCROP_SHOT="$shot" \
  "$tests_bin" --gtest_filter='EditWindowAutoCrop.ScreenshotAfterDetectWhenAsked' >"$root/test.log" 2>&1 \
  || { echo "the screenshot test failed"; cat "$root/test.log"; exit 1; }
grep -q '\[  PASSED  \] 1 test' "$root/test.log" || { echo "the screenshot test did not run"; cat "$root/test.log"; exit 1; }
[ -s "$shot" ] || { echo "no screenshot"; exit 1; }
echo "screenshot: $shot"
