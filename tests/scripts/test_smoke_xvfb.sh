#!/usr/bin/env bash
# Starts the real application under Xvfb with a private home, waits for its
# main window, launches it a second time with clips on the command line
# (which hands them to the running instance), checks that the first instance
# took them into its saved list, saves a screenshot of the loaded list, and
# asks it to quit.
set -euo pipefail
bin="${TRELVIO_BIN_DIR:?}"
out="${TRELVIO_TEST_OUT:-$PWD}"
mkdir -p "$out"
root="$(mktemp -d)"
app_pid=""; xvfb_pid=""
trap 'kill $app_pid $xvfb_pid 2>/dev/null || true; rm -rf "$root"' EXIT
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
       XDG_CACHE_HOME="$root/cache" XDG_STATE_HOME="$root/state" XDG_RUNTIME_DIR="$root/runtime" \
       TMPDIR="$root/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-session-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$root/no-system-bus"
unset QT_QPA_PLATFORM

# The online configuration goes to a closed loopback port, and the
# other-products window stays shut at launch, so that the picture shows the
# main window alone.
mkdir -p "$XDG_CONFIG_HOME/trelvio"
printf '[General]\nShowProductsStartUpKey=false\nZKConfigServerURLKey=http://127.0.0.1:9\n' \
  > "$XDG_CONFIG_HOME/trelvio/Trelvio 3.conf"

# Clips to hand over: two videos and a song.
clips="$root/clips"
mkdir -p "$clips"
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=640x360:rate=25:duration=5 \
  -f lavfi -i sine=frequency=440:duration=5 -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p \
  -c:a aac -shortest "$clips/Test Pattern.mp4"
ffmpeg -nostdin -v error -f lavfi -i mandelbrot=size=640x360:rate=25 -t 4 \
  -f lavfi -i sine=frequency=330:duration=4 -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p \
  -c:a aac -shortest "$clips/Holiday Trip.mov"
ffmpeg -nostdin -v error -f lavfi -i sine=frequency=523:duration=7 -c:a libmp3lame "$clips/Evening Song.mp3"

. "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
start_xvfb

"$bin/trelvio" >"$root/app.log" 2>&1 &
app_pid=$!
found=""
for _ in $(seq 100); do
  if xwininfo -root -tree 2>/dev/null | grep -q '"Trelvio 3'; then found=1; break; fi
  kill -0 $app_pid 2>/dev/null || break
  sleep 0.1
done
if [ -z "$found" ]; then
  echo "the main window did not appear"; cat "$root/app.log"; exit 1
fi
# The default folders and factory values were set up at start.
[ -d "$HOME/Videos/io.trelvio.Trelvio3/Video Converted" ] || { echo "default video folder missing"; exit 1; }

# A second launch with files hands them over and ends at once.
(cd "$clips" && timeout 20 "$bin/trelvio" "Test Pattern.mp4" "Holiday Trip.mov" "$clips/Evening Song.mp3") \
  >"$root/second.log" 2>&1 || { echo "the second launch failed"; cat "$root/second.log"; exit 1; }
kill -0 $app_pid 2>/dev/null || { echo "the first instance ended"; cat "$root/app.log"; exit 1; }

# The first instance loaded them: its saved list names all three files.
list="$XDG_DATA_HOME/trelvio/medialist.json"
loaded=""
for _ in $(seq 300); do
  if [ -f "$list" ] && grep -q "Test Pattern.mp4" "$list" && grep -q "Holiday Trip.mov" "$list" \
     && grep -q "Evening Song.mp3" "$list"; then loaded=1; break; fi
  sleep 0.1
done
[ -n "$loaded" ] || { echo "the running instance did not take the files"; cat "$root/app.log"; exit 1; }
# A second launch without files only brings the window back.
timeout 20 "$bin/trelvio" >"$root/third.log" 2>&1 || { echo "the third launch failed"; exit 1; }

sleep 1.5
import -display "$display" -window root "$out/smoke-main-window.png"
[ -s "$out/smoke-main-window.png" ] || { echo "no screenshot"; exit 1; }

kill -TERM $app_pid
for _ in $(seq 50); do kill -0 $app_pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $app_pid 2>/dev/null; then echo "the application did not quit"; exit 1; fi
rc=0; wait $app_pid || rc=$?
[ $rc -eq 0 ] || { echo "exit status $rc"; cat "$root/app.log"; exit 1; }
app_pid=""

# The list survives the quit: the next start puts it back.
grep -c '"filePath"' "$list" | grep -qx 3 || { echo "the saved list lost items"; cat "$list"; exit 1; }
"$bin/trelvio" >"$root/app2.log" 2>&1 &
app_pid=$!
sleep 4
kill -0 $app_pid 2>/dev/null || { echo "the restart failed"; cat "$root/app2.log"; exit 1; }
grep -c '"filePath"' "$list" | grep -qx 3 || { echo "the restored list lost items"; cat "$list"; exit 1; }
kill -TERM $app_pid
for _ in $(seq 50); do kill -0 $app_pid 2>/dev/null || break; sleep 0.1; done
app_pid=""
echo "screenshot: $out/smoke-main-window.png"
