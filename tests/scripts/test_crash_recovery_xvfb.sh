#!/usr/bin/env bash
# Kills the real programs in the middle of their conversions and checks what
# is left: `trelvio` under Xvfb (with openbox) with a loaded list and two
# conversions running, and again with one of them paused; `trelvio-cli` in
# the middle of a conversion. No ffmpeg may outlive its program by more than
# two seconds. While a conversion runs, ffmpeg writes a hidden file next to
# the output (".<name> (converting).<ext>"); right after a kill no file has
# an output's own name. The next start removes the hidden files and offers
# the unfinished conversions again; the answers are given with real key
# presses (X test extension). Last, a conversion with a text watermark under
# a temporary folder whose name holds "%" and "'". Then a real full disk (a
# small tmpfs, where this machine lets the test mount one).
#
# ffmpeg is throttled to real time ("-re" through a wrapper ahead of it on
# PATH that executes the real program), so a 40-second clip is still being
# converted when the program is killed.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
app_setup crash-recovery openbox xdotool xwininfo import
cli_pid=""; mounted=""
cleanup() {
  [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || true
  kill -9 $app_pid $cli_pid 2>/dev/null || true
  local p
  for p in $(pgrep -f -- "$root/clips/" || true); do kill -9 "$p" 2>/dev/null || true; done
  app_cleanup
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; for f in "$root"/*.log; do [ -f "$f" ] && { echo "--- $f"; tail -n 30 "$f"; }; done; exit 1; }

real_ffmpeg="$(command -v ffmpeg)"
mkdir -p "$root/wrap"
cat > "$root/wrap/ffmpeg" <<EOF
#!/bin/sh
exec "$real_ffmpeg" -re "\$@"
EOF
chmod +x "$root/wrap/ffmpeg"
export PATH="$root/wrap:$PATH"

outdir="$root/out"
mkdir -p "$outdir"
app_settings ShowProductsStartUpKey=false OnlineConfigDisabledKey=true AppMaxConvertNumKey=2 \
  "AppVideoOutputFolderKey=$outdir" "AppAudioOutputFolderKey=$outdir"

clips="$root/clips"
mkdir -p "$clips"
# H.264, which says that its pictures are whole frames: the program need
# not look at them first (through the throttled ffmpeg that would take
# seconds of real time).
for name in First Second; do
  PATH="${PATH#"$root/wrap:"}" make_clip "$clips/$name.mp4" -f lavfi -i testsrc2=size=320x240:rate=25:duration=40 \
    -f lavfi -i sine=frequency=440:duration=40 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest
done

# The ffmpeg processes that work on our clips (a zombie has no command line).
tools() { pgrep -f -- "$clips/" || true; }
# True once no ffmpeg works on our clips, waiting at most two seconds.
tools_gone_within_2s() {
  for _ in $(seq 20); do
    [ -z "$(tools)" ] && return 0
    sleep 0.1
  done
  [ -z "$(tools)" ]
}
wait_seconds() {   # wait_seconds SECONDS COMMAND...
  local limit=$(( $1 * 10 )); shift
  wait_for "$limit" "$@"
}
count_tools() { [ "$(tools | wc -l)" -eq "$1" ]; }
outputs_written() {   # that many hidden files being written hold data
  local n=0 f
  for f in "$outdir"/.*" (converting)".*; do [ -s "$f" ] && n=$((n + 1)); done
  [ "$n" -ge "$1" ]
}
no_outputs() { [ -z "$(ls -A "$outdir")" ]; }
# Files under a name that is not hidden: an output's own name.
named_outputs() { find "$1" -mindepth 1 -maxdepth 1 ! -name '.*' -printf '%f\n'; }
journal_has() { grep -qs "\"$1\"" "$XDG_DATA_HOME"/trelvio/queue-trelvio-*.json; }

start_xvfb
start_openbox "$root/openbox.log"

window_id() {   # the first shown window whose title contains the text
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | grep -F "$1" | awk '{print $1}'); do
    if xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then echo "$id"; return; fi
  done
}
wait_window() {
  local id=""
  for _ in $(seq 300); do
    id="$(window_id "$1")"
    [ -n "$id" ] && break
    kill -0 $app_pid 2>/dev/null || break
    sleep 0.1
  done
  echo "$id"
}
# The main window is looked up once the loading sheet (a window of its own,
# briefly with the program's name as its title while it is made) has gone.
loading_gone() { [ -z "$(window_id '"Loading — ')$(window_id '"Restoring the list — ')" ]; }
launch() {   # launch LOG [files...]
  local log="$1"; shift
  (cd "$clips" && exec "$bin/trelvio" "$@") >"$root/$log" 2>&1 &
  app_pid=$!
}
kill9_app() {
  kill -9 "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# 1. A list of two clips, both converting, killed with SIGKILL.
launch app1.log First.mp4 Second.mp4
list="$XDG_DATA_HOME/trelvio/medialist.json"
wait_seconds 60 sh -c "grep -qs First.mp4 '$list' && grep -qs Second.mp4 '$list'" || fail "the list was not saved"
wait_seconds 60 loading_gone || fail "the loading sheet stayed"
main_id="$(wait_window '"Trelvio 3"')"
[ -n "$main_id" ] || fail "the main window did not appear"
activate_window "$main_id" || fail "the main window could not be given the focus"
xdotool key ctrl+Return
wait_seconds 60 count_tools 2 || fail "the two conversions did not start"
wait_seconds 60 outputs_written 2 || fail "no output was written"
journal_has converting || fail "the running queue is not recorded"
before="$(ls -A "$outdir")"
kill9_app
tools_gone_within_2s || fail "ffmpeg outlived the killed application: $(tools | xargs)"
[ "$(ls -A "$outdir")" = "$before" ] || fail "the outputs changed"
[ -z "$(named_outputs "$outdir")" ] || fail "a half-written file has an output's name: $(named_outputs "$outdir" | xargs)"
echo "killed while converting: no ffmpeg left, half-written (hidden): $(echo $before | xargs)"

# 2. The next start removes the half-written files and asks; Return answers
#    "Convert", and both conversions run again.
launch app2.log
wait_seconds 30 no_outputs || fail "the half-written outputs were not removed: $(ls -A "$outdir" | xargs)"
question="$(wait_window '2 conversions did not finish. Convert them again?')"
[ -n "$question" ] || { xwininfo -root -tree | grep '"' || true; fail "the question did not appear"; }
import -display "$display" -window root "$out/crash-recovery-question.png" 2>/dev/null || true
xdotool windowactivate --sync "$question" 2>/dev/null || true
xdotool key Return
wait_seconds 60 count_tools 2 || fail "the unfinished conversions were not started again"
wait_seconds 60 outputs_written 2 || fail "the new run wrote nothing"

# 3. One conversion paused with a click on its row's pause button, then the
#    application is killed: the stopped ffmpeg goes too.
sheet="$(wait_window '"Converting')"
[ -n "$sheet" ] || { xwininfo -root -tree | grep '"' || true; fail "the queue window is not shown"; }
sleep 1.5
X="$(xwininfo -id "$sheet" | awk '/Absolute upper-left X/ {print $4}')"
Y="$(xwininfo -id "$sheet" | awk '/Absolute upper-left Y/ {print $4}')"
WIDTH="$(xwininfo -id "$sheet" | awk '/Width:/ {print $2}')"
import -display "$display" -window "$sheet" "$out/crash-recovery-queue.png" 2>/dev/null || true
stopped_tool() {
  local pid
  for pid in $(tools); do
    [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = T ] && return 0
  done
  return 1
}
# The pause button of the first row (the queue window is 560 points wide
# and its rows 66 high; the buttons sit at the right of the row).
xdotool mousemove --sync $((X + WIDTH - 61)) $((Y + 44)) click 1
wait_seconds 20 stopped_tool || fail "no conversion was paused"
wait_seconds 20 journal_has paused || fail "the pause is not recorded"
kill9_app
tools_gone_within_2s || fail "ffmpeg (paused) outlived the killed application: $(tools | xargs)"
[ -z "$(named_outputs "$outdir")" ] || fail "a paused half-written file has an output's name"
echo "killed while paused: no ffmpeg left"

# 4. Asked again; Escape answers "Cancel": nothing runs, nothing half-written
#    is left, and the items stay in the list.
launch app3.log
wait_seconds 30 no_outputs || fail "the half-written outputs were not removed (paused run)"
question="$(wait_window '2 conversions did not finish. Convert them again?')"
[ -n "$question" ] || fail "the question did not appear after the paused run"
xdotool windowactivate --sync "$question" 2>/dev/null || true
xdotool key Escape
wait_seconds 20 sh -c "[ -z \"\$(xwininfo -root -tree | grep -F 'did not finish')\" ]" || fail "the question stayed"
sleep 2
[ -z "$(tools)" ] || fail "a conversion started although the answer was Cancel"
grep -q First.mp4 "$list" && grep -q Second.mp4 "$list" || fail "the list lost its items"

# 4b. Converting again, then SIGTERM (a logout): the program quits within the
#     stop grace period, removes the partial outputs, and the next start
#     offers the conversions again.
wait_seconds 60 loading_gone || fail "the loading sheet stayed"
main_id="$(wait_window '"Trelvio 3"')"
[ -n "$main_id" ] || fail "the main window is not shown"
activate_window "$main_id" || fail "the main window could not be given the focus"
xdotool key ctrl+Return
wait_seconds 60 count_tools 2 || fail "the conversions did not start (before SIGTERM)"
wait_seconds 60 outputs_written 2 || fail "nothing written (before SIGTERM)"
kill -TERM "$app_pid"
wait_seconds 30 sh -c "! kill -0 $app_pid 2>/dev/null" || fail "the application did not quit on SIGTERM"
wait "$app_pid" 2>/dev/null || true
app_pid=""
[ -z "$(tools)" ] || fail "ffmpeg outlived the application ended by SIGTERM"
no_outputs || fail "SIGTERM left partial outputs: $(ls "$outdir" | xargs)"
launch app4.log
question="$(wait_window '2 conversions did not finish. Convert them again?')"
[ -n "$question" ] || fail "the question did not appear after SIGTERM"
xdotool windowactivate --sync "$question" 2>/dev/null || true
xdotool key Escape
wait_seconds 20 sh -c "[ -z \"\$(xwininfo -root -tree | grep -F 'did not finish')\" ]" || fail "the question stayed (SIGTERM)"
kill -TERM "$app_pid"
wait_seconds 30 sh -c "! kill -0 $app_pid 2>/dev/null" || fail "the application did not quit"
wait "$app_pid" 2>/dev/null || true
app_pid=""
ls "$XDG_DATA_HOME"/trelvio/queue-trelvio-*.json >/dev/null 2>&1 && fail "a queue record was left after a clean end"

# 5. trelvio-cli killed with SIGKILL in the middle of a conversion: no ffmpeg
#    is left, and its next run removes the half-written file.
kill -TERM $wm_pid $xvfb_pid 2>/dev/null || true
cli="$bin/trelvio-cli"
clidir="$root/cli-out"
mkdir -p "$clidir"
QT_QPA_PLATFORM=offscreen "$cli" convert --video-dir "$clidir" --audio-dir "$clidir" \
  --video-codec mpeg4 --resolution 320*240 "$clips/First.mp4" >"$root/cli1.log" 2>&1 &
cli_pid=$!
wait_seconds 60 count_tools 1 || fail "the command-line conversion did not start"
half() { [ -n "$(find "$clidir" -type f -size +0)" ]; }
wait_seconds 60 half || fail "the command-line conversion wrote nothing"
partial="$(find "$clidir" -type f | head -n1)"
case "$(basename "$partial")" in .*" (converting)".*) ;; *) fail "the command-line run writes $partial, not a hidden file" ;; esac
kill -9 "$cli_pid"; wait "$cli_pid" 2>/dev/null || true; cli_pid=""
tools_gone_within_2s || fail "ffmpeg outlived the killed trelvio-cli: $(tools | xargs)"
[ -z "$(named_outputs "$clidir")" ] || fail "the killed command-line run left $(named_outputs "$clidir" | xargs)"
echo "trelvio-cli killed: no ffmpeg left"
PATH="${PATH#"$root/wrap:"}" make_clip "$root/short.mp4" -f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -c:v mpeg4
PATH="${PATH#"$root/wrap:"}" QT_QPA_PLATFORM=offscreen "$cli" convert --video-dir "$root/short-out" \
  --audio-dir "$root/short-out" --video-codec mpeg4 "$root/short.mp4" >"$root/cli2.log" 2>&1 \
  || fail "the next command-line run failed"
[ ! -e "$partial" ] || fail "the next command-line run left $partial"
[ -z "$(ls -A "$clidir")" ] || fail "the next command-line run left $(ls -A "$clidir" | xargs)"
[ -n "$(named_outputs "$root/short-out")" ] && [ "$(ls -A "$root/short-out" | wc -l)" -eq 1 ] \
  || fail "a finished run should leave just its result: $(ls -A "$root/short-out" | xargs)"
grep -qF "removed $partial" "$root/cli2.log" || fail "the next run did not say what it removed"

# 6. A text watermark (wrapping over lines) under a temporary folder whose
#    name holds "%" and "'".
odd="$root/tmp %25d 'odd'"
mkdir -p "$odd"
TMPDIR="$odd" PATH="${PATH#"$root/wrap:"}" QT_QPA_PLATFORM=offscreen "$cli" convert --video-dir "$root/wm-out" \
  --audio-dir "$root/wm-out" --video-codec mpeg4 --resolution 320*240 \
  --watermark-text "A watermark long enough to wrap over lines" --watermark-size 30 \
  "$root/short.mp4" >"$root/cli3.log" 2>&1 || fail "the watermarked conversion failed"
result="$(find "$root/wm-out" -type f -size +0 | head -n1)"
[ -n "$result" ] || fail "no watermarked result"
ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$result" | grep -q '320,240' \
  || fail "the watermarked result is not a 320x240 video"
echo "watermark under an odd temporary folder: $result"

# 7. A full output disk: a 256 KiB file system as the output folder.
full="$root/full"
mkdir -p "$full"
if mount -t tmpfs -o size=256k tmpfs "$full" 2>/dev/null; then
  mounted="$full"
  rc=0
  PATH="${PATH#"$root/wrap:"}" QT_QPA_PLATFORM=offscreen "$cli" convert --video-dir "$full" --audio-dir "$full" \
    --video-codec mpeg4 --resolution 320*240 "$clips/First.mp4" >"$root/cli4.log" 2>&1 || rc=$?
  [ "$rc" -eq 1 ] || fail "a full disk gave status $rc"
  grep -q "No space left on device" "$root/cli4.log" || fail "the full disk is not named"
  [ -z "$(ls -A "$full")" ] || fail "the full disk keeps $(ls "$full" | xargs)"
  umount "$full"; mounted=""
  echo "full disk: failed with the reason, nothing left"
else
  echo "full disk: no tmpfs can be mounted here (the stand-in tool covers it in the core tests)"
fi
