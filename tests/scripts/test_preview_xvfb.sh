#!/usr/bin/env bash
# Starts the real application under Xvfb with a private home whose saved
# list holds one clip with a trim range, a crop and a text watermark, starts
# the preview with a double click on the clip's row (synthetic input through
# the X test extension), and checks two screenshots taken while it plays:
# the player area shows only the cropped part of the picture with the
# watermark on it, and the picture moves; a double click on the picture
# then shows it alone on the whole screen.
#
# The clip's left half is red and its right half blue, with a white square
# moving across the blue half; the crop keeps the right half, the watermark
# is a green box at the top right.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
app_setup preview import python3
app_settings ShowProductsStartUpKey=false

clip="$root/clips/Split Colours.mp4"
mkdir -p "$(dirname "$clip")"
make_clip "$clip" -f lavfi -i "color=c=blue:s=640x360:r=25:d=20" \
  -f lavfi -i "color=c=white:s=40x40:r=25:d=20" \
  -filter_complex "[0]drawbox=x=0:y=0:w=320:h=360:color=red:t=fill[bg];[bg][1]overlay=x='340+t*14':y=220[v]" \
  -map "[v]" -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p

# The saved list: the clip trimmed to 2..16 s, cropped to its right half
# (frame pixels, origin top-left), with a black-on-green text watermark at
# the top right.
mkdir -p "$XDG_DATA_HOME/trelvio"
python3 - "$clip" "$XDG_DATA_HOME/trelvio/medialist.json" <<'EOF'
import json, sys
item = {
    "filePath": sys.argv[1], "strOutFileName": "Split Colours",
    "dTrimStart": 2.0, "dTrimLength": 14.0, "dSplitStart": 0.0, "dSplitLength": 20.0,
    "eumCropType": 3, "rcCroped": [320, 0, 320, 360],
    "waterMarkType": 0, "waterMartText": "MARK", "wmTextColor": "#ff000000",
    "wmTextBgColor": "#ff00ff00", "wmTextFontSize": 48, "wmTransValue": 1.0, "wmItemPosition": 1,
}
json.dump({"version": 1, "items": [item]}, open(sys.argv[2], "w"), indent=1)
EOF

# Synthetic pointer input and screenshot reading, in one helper.
cat > "$root/x.py" <<'EOF'
import ctypes, subprocess, sys, time

def display():
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    d = x11.XOpenDisplay(None)
    if not d:
        sys.exit("no display")
    return x11, xtst, d

def read_ppm(png):
    data = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    # P6 <w> <h> <max> then the pixels
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:]

def kind(r, g, b):
    if r > 170 and g < 90 and b < 90: return "red"
    if b > 170 and r < 90 and g < 90: return "blue"
    if g > 170 and r < 110 and b < 110: return "green"
    if r > 215 and g > 215 and b > 215: return "white"
    return None

def boxes(png, x0, y0, x1, y1, step=1):
    """Bounding box, count and centre of each colour inside the rectangle."""
    w, h, px = read_ppm(png)
    found = {}
    for y in range(max(0, y0), min(h, y1), step):
        row = y * w * 3
        for x in range(max(0, x0), min(w, x1), step):
            i = row + 3 * x
            k = kind(px[i], px[i + 1], px[i + 2])
            if k:
                b = found.setdefault(k, [x, y, x, y, 0, 0, 0])
                b[0] = min(b[0], x); b[1] = min(b[1], y); b[2] = max(b[2], x); b[3] = max(b[3], y)
                b[4] += 1; b[5] += x; b[6] += y
    return {k: {"box": v[:4], "count": v[4], "centre": (v[5] / v[4], v[6] / v[4])} for k, v in found.items()}

cmd = sys.argv[1]
if cmd == "dblclick":
    x11, xtst, d = display()
    x, y = int(sys.argv[2]), int(sys.argv[3])
    xtst.XTestFakeMotionEvent(d, -1, x, y, 0); x11.XFlush(d); time.sleep(0.3)
    for _ in range(2):
        xtst.XTestFakeButtonEvent(d, 1, 1, 0); x11.XFlush(d); time.sleep(0.03)
        xtst.XTestFakeButtonEvent(d, 1, 0, 0); x11.XFlush(d); time.sleep(0.06)
    # Away from the list, so no hover button covers the row.
    time.sleep(0.2)
    xtst.XTestFakeMotionEvent(d, -1, 2, 2, 0); x11.XFlush(d)
elif cmd == "thumbnail":
    # The row's thumbnail: the red half of the clip in the list (left part).
    png, wx, wy, ww, wh = sys.argv[2], *map(int, sys.argv[3:7])
    found = boxes(png, wx, wy, wx + int(ww * 0.45), wy + wh)
    if "red" not in found or found["red"]["count"] < 50:
        sys.exit(1)
    x0, y0, x1, y1 = found["red"]["box"]
    print(x1 + 140, (y0 + y1) // 2)
elif cmd == "centre":
    # Where the picture is in the player area (a quick, coarse look).
    png, wx, wy, ww, wh = sys.argv[2], *map(int, sys.argv[3:7])
    blue = boxes(png, wx + int(ww * 0.45), wy + 40, wx + ww, wy + int(wh * 0.75), step=3).get("blue")
    if not blue:
        sys.exit(1)
    x0, y0, x1, y1 = blue["box"]
    print((x0 + x1) // 2, (y0 + y1) // 2)
elif cmd == "check":
    first, second, wx, wy, ww, wh = sys.argv[2], sys.argv[3], *map(int, sys.argv[4:8])
    area = (wx + int(ww * 0.45), wy + 40, wx + ww, wy + int(wh * 0.75))
    a, b = boxes(first, *area), boxes(second, *area)
    problems = []
    blue = a.get("blue")
    if not blue or blue["count"] < 20000:
        problems.append("no picture in the player area: %s" % a)
    else:
        x0, y0, x1, y1 = blue["box"]
        bw, bh = x1 - x0 + 1, y1 - y0 + 1
        # The cropped part is 320x360: the picture keeps that shape.
        if not 0.80 < bw / bh < 0.98:
            problems.append("the picture is %dx%d, not the shape of the crop" % (bw, bh))
        if "red" in a and a["red"]["count"] > 30:
            problems.append("the cut-away half shows: %s" % a["red"])
        # The watermark and the square are looked for on the picture alone.
        inner = (x0, y0, x1 + 1, y1 + 1)
        a, b = boxes(first, *inner), boxes(second, *inner)
        g = a.get("green")
        if not g or g["count"] < 300:
            problems.append("no watermark")
        else:
            gx, gy = g["centre"]
            if not (x0 + bw / 2 < gx <= x1 and y0 <= gy < y0 + bh / 3):
                problems.append("the watermark is not at the top right of the picture: %s" % g)
        wa, wb = a.get("white"), b.get("white")
        if not wa or not wb or wa["count"] < 200 or wb["count"] < 200:
            problems.append("the moving square is missing: %s / %s" % (wa, wb))
        elif abs(wb["centre"][0] - wa["centre"][0]) < 4:
            problems.append("the picture did not move between the screenshots: %s %s" % (wa, wb))
        elif not problems:
            print("picture %dx%d at %d,%d; watermark at %.0f,%.0f; square moved %.0f px"
                  % (bw, bh, x0, y0, g["centre"][0], g["centre"][1], wb["centre"][0] - wa["centre"][0]))
    if problems:
        print("\n".join(problems))
        sys.exit(1)
elif cmd == "fullscreen":
    # The picture alone on the whole screen, still cropped and marked.
    png = sys.argv[2]
    w, h, _ = read_ppm(png)
    a = boxes(png, 0, 0, w, h)
    blue = a.get("blue")
    problems = []
    if not blue:
        problems.append("no picture on the screen")
    else:
        x0, y0, x1, y1 = blue["box"]
        bw, bh = x1 - x0 + 1, y1 - y0 + 1
        if bh < 0.95 * h or abs((x0 + x1) / 2 - w / 2) > 0.05 * w or not 0.80 < bw / bh < 0.98:
            problems.append("the picture does not fill the screen's height: %dx%d at %d,%d" % (bw, bh, x0, y0))
        if "red" in a and a["red"]["count"] > 30:
            problems.append("the cut-away half shows in full screen")
        g = a.get("green")
        if not g or not (g["centre"][0] > (x0 + x1) / 2 and g["centre"][1] < y0 + bh / 3):
            problems.append("no watermark at the top right in full screen")
    if problems:
        print("\n".join(problems))
        sys.exit(1)
    print("full screen: picture %dx%d" % (bw, bh))
EOF

start_xvfb

"$bin/trelvio" >"$root/app.log" 2>&1 &
app_pid=$!
# The main window: the largest window with the product's title.
main_geometry() {
  xwininfo -root -tree 2>/dev/null | python3 -c '
import re, sys
best = None
for line in sys.stdin:
    m = re.search(r"\"Trelvio 3\".*?(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)", line)
    if m:
        w, h, x, y = map(int, m.groups())
        if w > 400 and h > 300 and (best is None or w * h > best[2] * best[3]):
            best = (x, y, w, h)
if best:
    print(*best)
'
}
geometry=""
for _ in $(seq 100); do
  geometry="$(main_geometry)"
  [ -n "$geometry" ] && break
  kill -0 $app_pid 2>/dev/null || break
  sleep 0.1
done
[ -n "$geometry" ] || { echo "the main window did not appear"; cat "$root/app.log"; exit 1; }
read -r wx wy ww wh <<<"$geometry"

# The saved list comes back: wait for the clip's row (its thumbnail) to show.
target=""
for _ in $(seq 60); do
  geometry="$(main_geometry)"
  read -r wx wy ww wh <<<"$geometry"
  import -display "$display" -window root "$root/list.png"
  if target="$(python3 "$root/x.py" thumbnail "$root/list.png" $wx $wy $ww $wh)"; then break; fi
  target=""
  sleep 0.5
done
[ -n "$target" ] || { cp "$root/list.png" "$out/preview-list.png"; echo "the saved clip is not in the list (window $geometry)"; cat "$root/app.log"; exit 1; }

# A double click on the row starts the preview.
python3 "$root/x.py" dblclick $target
# The first screenshot once the picture shows, the second a second later.
playing() {
  import -display "$display" -window root "$out/preview-playing.png"
  centre="$(python3 "$root/x.py" centre "$out/preview-playing.png" $wx $wy $ww $wh)"
}
wait_for 20 playing || { echo "no picture in the player area, see $out/preview-playing.png"; cat "$root/app.log"; exit 1; }
sleep 1
import -display "$display" -window root "$out/preview-playing-later.png"
# A double click on the picture shows it alone on the whole screen.
python3 "$root/x.py" dblclick $centre
full_screen() {
  import -display "$display" -window root "$out/preview-fullscreen.png"
  python3 "$root/x.py" fullscreen "$out/preview-fullscreen.png" >"$root/fullscreen.txt"
}
full_ok=no
wait_for 20 full_screen && full_ok=yes

python3 "$root/x.py" check "$out/preview-playing.png" "$out/preview-playing-later.png" $wx $wy $ww $wh \
  || { echo "see $out/preview-playing.png"; cat "$root/app.log"; exit 1; }
cat "$root/fullscreen.txt"
[ "$full_ok" = yes ] || { echo "see $out/preview-fullscreen.png"; cat "$root/app.log"; exit 1; }
kill -0 $app_pid 2>/dev/null || { echo "the application ended"; cat "$root/app.log"; exit 1; }

quit_app
[ $app_status -eq 0 ] || { echo "exit status $app_status"; cat "$root/app.log"; exit 1; }
echo "screenshot: $out/preview-playing.png"
