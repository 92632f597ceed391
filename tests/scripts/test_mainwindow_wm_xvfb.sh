#!/usr/bin/env bash
# The real application under Xvfb with a real window manager (openbox),
# driven with xdotool:
# - the preview in full screen shows its control panel above the picture;
# - the main window at its minimum size, in English and in German, is saved
#   as screenshots (for a look) and must keep the size the window manager
#   was asked for as its smallest.
# The clip's left half is red and its right half blue.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
app_setup mainwindow-wm openbox xdotool import xprop python3
unset LC_ALL LC_MESSAGES LANGUAGE
app_settings ShowProductsStartUpKey=false

clip="$root/clips/Red and Blue.mp4"
mkdir -p "$(dirname "$clip")"
make_clip "$clip" -f lavfi -i "color=c=blue:s=640x360:r=25:d=30" \
  -vf "drawbox=x=0:y=0:w=320:h=360:color=red:t=fill" -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p
mkdir -p "$XDG_DATA_HOME/trelvio"
python3 - "$clip" "$XDG_DATA_HOME/trelvio/medialist.json" <<'EOF'
import json, sys
item = {"filePath": sys.argv[1], "strOutFileName": "Red and Blue", "dTrimStart": 0.0, "dTrimLength": 30.0}
json.dump({"version": 1, "items": [item]}, open(sys.argv[2], "w"), indent=1)
EOF

# Screenshot reading.
cat > "$root/px.py" <<'EOF'
import subprocess, sys

def read_ppm(png):
    data = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    return int(fields[1]), int(fields[2]), data[pos + 1:]

def kind(r, g, b):
    if r > 170 and g < 90 and b < 90: return "red"
    if b > 170 and r < 90 and g < 90: return "blue"
    if max(r, g, b) < 70: return "dark"
    if min(r, g, b) > 170: return "light"
    return None

def count(png, x0, y0, x1, y1, step=2):
    w, h, px = read_ppm(png)
    found = {}
    for y in range(max(0, y0), min(h, y1), step):
        for x in range(max(0, x0), min(w, x1), step):
            i = (y * w + x) * 3
            k = kind(px[i], px[i + 1], px[i + 2])
            found[k] = found.get(k, 0) + 1
            if k in ("red", "blue"):
                b = found.setdefault(k + "box", [x, y, x, y])
                b[0] = min(b[0], x); b[1] = min(b[1], y); b[2] = max(b[2], x); b[3] = max(b[3], y)
    found["all"] = sum(v for k, v in found.items() if not str(k).endswith("box"))
    return found

cmd = sys.argv[1]
png = sys.argv[2]
if cmd == "thumbnail":
    # The row's thumbnail (red left half) in the left part of the window.
    wx, wy, ww, wh = map(int, sys.argv[3:7])
    f = count(png, wx, wy, wx + int(ww * 0.45), wy + wh, 1)
    if f.get("red", 0) < 50:
        sys.exit(1)
    x0, y0, x1, y1 = f["redbox"]
    print((x0 + x1) // 2, (y0 + y1) // 2)
elif cmd == "picture":
    # The preview picture: blue in the right part of the window.
    wx, wy, ww, wh = map(int, sys.argv[3:7])
    f = count(png, wx + int(ww * 0.45), wy + 40, wx + ww, wy + int(wh * 0.7))
    if f.get("blue", 0) < 50:
        sys.exit(1)
    x0, y0, x1, y1 = f["bluebox"]
    print((x0 + x1) // 2, (y0 + y1) // 2)
elif cmd == "fullscreen":
    # The picture fills the screen; the panel (a dark plate with light
    # buttons) covers the picture at the bottom centre.
    px0, py0, px1, py1 = map(int, sys.argv[3:7])
    top = count(png, 0, 60, 1280, py0 - 20)
    panel = count(png, px0 + 12, py0 + 8, px1 - 12, py1 - 8, 1)
    problems = []
    if top.get("red", 0) < top["all"] * 0.2 or top.get("blue", 0) < top["all"] * 0.2:
        problems.append("the picture does not fill the screen: %r" % {k: v for k, v in top.items() if not str(k).endswith("box")})
    picture = panel.get("red", 0) + panel.get("blue", 0)
    if picture > panel["all"] * 0.05:
        problems.append("the picture shows where the panel should be (%d of %d pixels)" % (picture, panel["all"]))
    if panel.get("dark", 0) < panel["all"] * 0.5 or panel.get("light", 0) < 20:
        problems.append("no panel at the bottom: %r" % {k: v for k, v in panel.items() if not str(k).endswith("box")})
    print("; ".join(problems) or "panel over the picture")
    sys.exit(1 if problems else 0)
elif cmd == "windowed":
    # The main window is back: its list (light, below the row) shows again.
    wx, wy, ww, wh = map(int, sys.argv[3:7])
    f = count(png, wx + 20, wy + int(wh * 0.45), wx + int(ww * 0.4), wy + int(wh * 0.8))
    sys.exit(0 if f.get("light", 0) > f["all"] * 0.8 else 1)
EOF

start_xvfb
start_openbox "$root/openbox.log"

main_window=""
start_app() {
  "$bin/trelvio" >"$root/app.log" 2>&1 &
  app_pid=$!
  main_window=""
  for _ in $(seq 200); do
    main_window="$(xdotool search --onlyvisible --name '^Trelvio 3$' 2>/dev/null | head -n1 || true)"
    [ -n "$main_window" ] && break
    kill -0 $app_pid 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$main_window" ] || { echo "the main window did not appear"; cat "$root/app.log"; exit 1; }
}
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  echo "$X $Y $WIDTH $HEIGHT"
}
# Waits until the saved clip's row shows; prints the thumbnail's centre.
wait_for_row() {
  local at=""
  for _ in $(seq 60); do
    import -display "$DISPLAY" -window root "$root/list.png"
    # shellcheck disable=SC2046
    if at="$(python3 "$root/px.py" thumbnail "$root/list.png" $(geometry))"; then echo "$at"; return 0; fi
    sleep 0.5
  done
  cp "$root/list.png" "$out/wm-list.png"
  echo "the saved clip is not in the list" >&2
  return 1
}
# Shrinks the window as far as the window manager lets it, then saves it.
minimum_shot() {
  local name="$1" hints mw mh w h
  hints="$(xprop -id "$main_window" WM_NORMAL_HINTS | sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p')"
  read -r mw mh <<<"$hints"
  [ -n "$mw" ] || { echo "$name: the window names no minimum size"; exit 1; }
  xdotool windowsize "$main_window" 200 150
  # The window manager keeps the window at its minimum, never at the asked size.
  for _ in $(seq 100); do
    read -r _ _ w h <<<"$(geometry)"
    [ "$w" -eq "$mw" ] && [ "$h" -eq "$mh" ] && break
    sleep 0.1
  done
  [ "$w" -eq "$mw" ] && [ "$h" -eq "$mh" ] || { echo "$name: ${w}x${h}, minimum ${mw}x${mh}"; exit 1; }
  settled_shot "$main_window" "$out/$name"
  echo "$name: ${w}x${h}"
}

# --- full screen with its panel ---------------------------------------------
start_app
xdotool windowactivate --sync "$main_window" 2>/dev/null || true
row="$(wait_for_row)"
read -r tx ty <<<"$row"
# Select the row, play with Space, pause with Space (the panel stays while paused).
xdotool mousemove "$tx" "$ty" click 1
sleep 0.5
xdotool key space
picture=""
for _ in $(seq 60); do
  import -display "$DISPLAY" -window root "$root/playing.png"
  # shellcheck disable=SC2046
  picture="$(python3 "$root/px.py" picture "$root/playing.png" $(geometry))" && break
  picture=""
  sleep 0.5
done
[ -n "$picture" ] || { cp "$root/playing.png" "$out/wm-playing.png"; echo "no picture in the player area"; cat "$root/app.log"; exit 1; }
xdotool key space
sleep 0.5
read -r px py <<<"$picture"
xdotool mousemove "$px" "$py" click --repeat 2 --delay 80 1
# The panel: 640x84, centred, 10 pixels above the bottom of the 1280x800 screen.
shown=no
for _ in $(seq 40); do
  import -display "$DISPLAY" -window root "$out/wm-fullscreen.png"
  if python3 "$root/px.py" fullscreen "$out/wm-fullscreen.png" 320 706 960 790 > "$root/check.txt"; then shown=yes; break; fi
  sleep 0.5
done
cat "$root/check.txt"
[ "$shown" = yes ] || { echo "see $out/wm-fullscreen.png"; cat "$root/app.log"; exit 1; }
# Esc leaves full screen.
xdotool key Escape
back=no
for _ in $(seq 40); do
  import -display "$DISPLAY" -window root "$root/back.png"
  # shellcheck disable=SC2046
  if python3 "$root/px.py" windowed "$root/back.png" $(geometry); then back=yes; break; fi
  sleep 0.5
done
[ "$back" = yes ] || { cp "$root/back.png" "$out/wm-after-esc.png"; echo "the main window did not come back after Esc"; exit 1; }

# --- minimum size, English and German ---------------------------------------
minimum_shot wm-minimum-en.png
quit_app
export LANGUAGE=de
start_app
wait_for_row >/dev/null
minimum_shot wm-minimum-de.png
quit_app
echo "screenshots: $out/wm-fullscreen.png $out/wm-minimum-en.png $out/wm-minimum-de.png"
