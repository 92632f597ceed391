#!/usr/bin/env bash
# Starts the real application under Xvfb with a private home, waits for its
# main window, launches it a second time with clips on the command line
# (which hands them to the running instance), checks that the first instance
# took them into its saved list, saves a screenshot of the loaded list, and
# asks it to quit.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
app_setup smoke import

# The other-products window stays shut at launch, so that the picture shows
# the main window alone.
app_settings ShowProductsStartUpKey=false

# Clips to hand over: two videos and a song.
clips="$root/clips"
mkdir -p "$clips"
make_clip "$clips/Test Pattern.mp4" -f lavfi -i testsrc2=size=640x360:rate=25:duration=5 \
  -f lavfi -i sine=frequency=440:duration=5 -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p \
  -c:a aac -shortest
make_clip "$clips/Holiday Trip.mov" -f lavfi -i mandelbrot=size=640x360:rate=25 -t 4 \
  -f lavfi -i sine=frequency=330:duration=4 -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p \
  -c:a aac -shortest
make_clip "$clips/Evening Song.mp3" -f lavfi -i sine=frequency=523:duration=7 -c:a libmp3lame

start_xvfb

main_window_shown() {
  xwininfo -root -tree 2>/dev/null | grep -q '"Trelvio 3' || { kill -0 $app_pid 2>/dev/null || return 0; false; }
}
"$bin/trelvio" >"$root/app.log" 2>&1 &
app_pid=$!
wait_for 100 main_window_shown && kill -0 $app_pid 2>/dev/null \
  || { echo "the main window did not appear"; cat "$root/app.log"; exit 1; }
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

settled_shot root "$out/smoke-main-window.png"
[ -s "$out/smoke-main-window.png" ] || { echo "no screenshot"; exit 1; }

quit_app 50
[ $app_status -eq 0 ] || { echo "exit status $app_status"; cat "$root/app.log"; exit 1; }

# The list survives the quit: the next start puts it back.
grep -c '"filePath"' "$list" | grep -qx 3 || { echo "the saved list lost items"; cat "$list"; exit 1; }
"$bin/trelvio" >"$root/app2.log" 2>&1 &
app_pid=$!
wait_for 100 main_window_shown && kill -0 $app_pid 2>/dev/null \
  || { echo "the main window did not appear after the restart"; cat "$root/app2.log"; exit 1; }
timeout 20 "$bin/trelvio" >"$root/fourth.log" 2>&1 || { echo "the restart failed"; cat "$root/app2.log"; exit 1; }
kill -0 $app_pid 2>/dev/null || { echo "the restart failed"; cat "$root/app2.log"; exit 1; }
grep -c '"filePath"' "$list" | grep -qx 3 || { echo "the restored list lost items"; cat "$list"; exit 1; }
# The list it saves on the way out still holds them.
quit_app 50
[ $app_status -eq 0 ] || { echo "exit status $app_status after the restart"; cat "$root/app2.log"; exit 1; }
grep -c '"filePath"' "$list" | grep -qx 3 || { echo "the restored list lost items on quit"; cat "$list"; exit 1; }
echo "screenshot: $out/smoke-main-window.png"
