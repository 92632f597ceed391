#!/usr/bin/env bash
# Starts the real application in German under Xvfb with a private home:
# checks that the command-line help and the other-products window speak
# German, and saves screenshots of the main window (with a loaded list) and
# of the other-products window for a look at the German layout.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
app_setup i18n import xdotool
unset LC_ALL LC_MESSAGES

# German as the user's language. The German C library locale is used when
# the system has it; otherwise the program still takes its language from
# LANGUAGE.
export LANGUAGE=de
if locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; then
  export LANG=de_DE.UTF-8
else
  export LANG=C.UTF-8
fi

clips="$root/clips"
mkdir -p "$clips"
make_clip "$clips/Testbild.mp4" -f lavfi -i testsrc2=size=640x360:rate=25:duration=5 \
  -f lavfi -i sine=frequency=440:duration=5 -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p \
  -c:a aac -shortest
make_clip "$clips/Abendlied.mp3" -f lavfi -i sine=frequency=523:duration=7 -c:a libmp3lame

start_xvfb

# The help text of the program is German.
"$bin/trelvio" --help >"$root/help.txt" 2>&1 || true
grep -q "Video- und Audiodateien konvertieren." "$root/help.txt" \
  || { echo "the help is not German"; cat "$root/help.txt"; exit 1; }

# The ids of the top-level windows with this exact title (Qt adds the
# program's name: "Weitere Produkte — Trelvio 3").
window_ids() {
  xwininfo -root -tree 2>/dev/null | awk -v t="\"$1\":" 'index($0, t) { print $1 }'
}
# The first of them that is shown, empty if none.
window_id() {
  local id
  for id in $(window_ids "$1"); do
    if xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"; then echo "$id"; return; fi
  done
}
wait_window() {
  local id=""
  for _ in $(seq 150); do
    id="$(window_id "$1")"
    [ -n "$id" ] && break
    kill -0 $app_pid 2>/dev/null || break
    sleep 0.1
  done
  echo "$id"
}
# 1. The main window with two items, alone.
app_settings ShowProductsStartUpKey=false
(cd "$clips" && exec "$bin/trelvio" "Testbild.mp4" "Abendlied.mp3") >"$root/app.log" 2>&1 &
app_pid=$!
list="$XDG_DATA_HOME/trelvio/medialist.json"
for _ in $(seq 300); do
  [ -f "$list" ] && grep -q "Testbild.mp4" "$list" && grep -q "Abendlied.mp3" "$list" && break
  sleep 0.1
done
# The loading sheet, a window of its own, may carry the program's name alone
# for a moment while it is made: the main window is looked up once the list
# is in and no other window of the program is shown.
for _ in $(seq 100); do
  [ "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l)" -le 1 ] && break
  sleep 0.1
done
main_id="$(wait_window "Trelvio 3")"
[ -n "$main_id" ] || { echo "the main window did not appear"; cat "$root/app.log"; exit 1; }
settled_shot "$main_id" "$out/i18n-de-main-window.png"
[ -s "$out/i18n-de-main-window.png" ] || { echo "no screenshot of the main window"; exit 1; }
quit_app 50

# 2. The other-products window, which opens by itself shortly after launch.
app_settings ShowProductsStartUpKey=true
"$bin/trelvio" >"$root/app2.log" 2>&1 &
app_pid=$!
products_id="$(wait_window "Weitere Produkte — Trelvio 3")"
if [ -z "$products_id" ]; then
  echo "the other-products window did not appear with its German title"
  xwininfo -root -tree | grep '"' || true
  cat "$root/app2.log"; exit 1
fi
[ -z "$(window_ids "More Products — Trelvio 3")" ] || { echo "an English window title"; exit 1; }
settled_shot "$products_id" "$out/i18n-de-products-window.png"
[ -s "$out/i18n-de-products-window.png" ] || { echo "no screenshot of the other-products window"; exit 1; }
import -display "$display" -window root "$out/i18n-de-screen.png"
quit_app 50

echo "screenshots: $out/i18n-de-main-window.png $out/i18n-de-products-window.png $out/i18n-de-screen.png"
