#!/usr/bin/env bash
# The conversion queue window of the real application, on Xvfb with a window
# manager (openbox), driven with xdotool: a full run of two clips, a second
# run of the same list (every row shows its progress again), then a long run
# in which Esc asks the stop question; "Cancel" keeps the run, a second Esc
# answered with "OK" stops it. Screenshots of each stage go to
# $TRELVIO_TEST_OUT/queue-*.png.
set -euo pipefail
bin="${TRELVIO_BIN_DIR:?}"
out="${TRELVIO_TEST_OUT:-$PWD}"
mkdir -p "$out"
command -v openbox >/dev/null || { echo "openbox is not installed"; exit 1; }
root="$(mktemp -d)"
app_pid=""; xvfb_pid=""; wm_pid=""
trap 'kill $app_pid $wm_pid $xvfb_pid 2>/dev/null || true; rm -rf "$root"' EXIT
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
       XDG_CACHE_HOME="$root/cache" XDG_STATE_HOME="$root/state" XDG_RUNTIME_DIR="$root/runtime" \
       TMPDIR="$root/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-session-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$root/no-system-bus"
unset QT_QPA_PLATFORM

results="$root/out"
mkdir -p "$results" "$XDG_CONFIG_HOME/trelvio"
printf '[General]\nShowProductsStartUpKey=false\nZKConfigServerURLKey=http://127.0.0.1:9\nAppVideoOutputFolderKey=%s\nAppAudioOutputFolderKey=%s\nAppMaxConvertNumKey=2\n' \
  "$results" "$results" > "$XDG_CONFIG_HOME/trelvio/Trelvio 3.conf"

clips="$root/clips"
mkdir -p "$clips"
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 \
  -f lavfi -i sine=frequency=440:duration=3 -c:v mpeg4 -c:a aac -shortest "$clips/Short Pattern.mp4"
ffmpeg -nostdin -v error -f lavfi -i sine=frequency=523:duration=3 -c:a libmp3lame "$clips/Short Song.mp3"
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=640x360:rate=25:duration=240 \
  -f lavfi -i sine=frequency=330:duration=240 -c:v mpeg4 -q:v 8 -c:a aac -shortest "$clips/Long Pattern.mp4"

. "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
start_xvfb
start_openbox "$root/openbox.log"

fail() { echo "FAIL: $*"; cat "$root/app.log"; exit 1; }
# wait_for <tenths of a second> <command...>
wait_for() {
  local n="$1"; shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
hidden() { ! visible "$1"; }
count_results() { find "$results" -type f -size +0 | wc -l; }
shot() { sleep 0.5; import -display "$display" -window root "$out/queue-$1.png"; echo "screenshot: $out/queue-$1.png"; }
main_window() { xdotool search --onlyvisible --name '^Trelvio 3$' | head -n1; }
convert_key() {
  local w; w="$(main_window)"
  xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus --sync "$w"
  xdotool key --clearmodifiers ctrl+Return
}

"$bin/trelvio" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 150 visible '^Trelvio 3$' || fail "the main window did not appear"
(cd "$clips" && timeout 20 "$bin/trelvio" "Short Pattern.mp4" "Short Song.mp3") >"$root/second.log" 2>&1 \
  || fail "handing the clips over failed"
list="$XDG_DATA_HOME/trelvio/medialist.json"
wait_for 300 grep -q "Short Song.mp3" "$list" 2>/dev/null || fail "the clips were not loaded"
sleep 1

# 1. A full run: the queue window stays up until both are converted.
convert_key
wait_for 100 visible '^Converting$' || fail "the queue window did not appear"
shot run1
wait_for 1200 hidden '^Converting$' || fail "the first run did not end"
[ "$(count_results)" -eq 2 ] || fail "the first run made $(count_results) files, not 2"

# 2. A second run of the same list: rows with bars and buttons again.
convert_key
wait_for 100 visible '^Converting$' || fail "the second run did not start"
shot run2
wait_for 1200 hidden '^Converting$' || fail "the second run did not end"
[ "$(count_results)" -eq 4 ] || fail "the two runs made $(count_results) files, not 4"

# 3. A long run: Esc asks; Cancel keeps converting; Esc and OK stop it.
(cd "$clips" && timeout 20 "$bin/trelvio" "Long Pattern.mp4") >"$root/third.log" 2>&1 || fail "handing over the long clip failed"
wait_for 300 grep -q "Long Pattern.mp4" "$list" 2>/dev/null || fail "the long clip was not loaded"
sleep 1
convert_key
wait_for 100 visible '^Converting$' || fail "the third run did not start"
queue="$(xdotool search --onlyvisible --name '^Converting$' | head -n1)"
sleep 2
xdotool windowactivate --sync "$queue" 2>/dev/null || xdotool windowfocus --sync "$queue"
xdotool key --clearmodifiers Escape
wait_for 100 visible '^Alert$' || fail "Esc did not ask the stop question"
shot esc-question
xdotool key --clearmodifiers Escape   # the question's Cancel
wait_for 50 hidden '^Alert$' || fail "the question stayed"
sleep 1
visible '^Converting$' || fail "Cancel ended the run"
shot esc-kept
xdotool windowactivate --sync "$queue" 2>/dev/null || xdotool windowfocus --sync "$queue"
xdotool key --clearmodifiers Escape
wait_for 100 visible '^Alert$' || fail "the second Esc did not ask"
xdotool key --clearmodifiers Return   # OK
wait_for 100 hidden '^Converting$' || fail "OK did not stop the run"
shot stopped
# The stopped long conversion leaves nothing behind once its tool has ended.
no_long_result() { ! find "$results" -name 'Long Pattern*' | grep -q .; }
wait_for 150 no_long_result || fail "the stopped conversion left a file"

kill -TERM $app_pid
for _ in $(seq 50); do kill -0 $app_pid 2>/dev/null || break; sleep 0.1; done
kill -0 $app_pid 2>/dev/null && fail "the application did not quit"
app_pid=""
echo "PASS"
