#!/usr/bin/env bash
# Copying the streams against encoding them: the same 60-second 1080p
# H.264/AAC clip converted to MP4 by "trelvio-cli convert --video-codec copy
# --audio-codec copy" and by encoding it with the MP4 profile at the clip's
# own size and frame rate, and by "--copy-fitting" with a 1080p profile the
# clip fits (so its streams are copied). The figures are the encoding's time
# over each copy's (the best of three, as other work on the machine only adds time).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TRELVIO_BUILD_DIR:-$top/build}"
CLI="$build/src/trelvio-cli"
[[ -x "$CLI" ]] || { echo "missing $CLI" >&2; exit 1; }
SECONDS_LONG="${TRELVIO_BENCH_COPY_SECONDS:-60}"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/trelvio-bench-copy-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" \
       XDG_CACHE_HOME="$WORK/cache" XDG_STATE_HOME="$WORK/state" XDG_RUNTIME_DIR="$WORK/runtime" \
       TMPDIR="$WORK/tmp" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"

ffmpeg -nostdin -y -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=$SECONDS_LONG" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$SECONDS_LONG" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest clip.mp4

python3 - "$CLI" <<'PY'
import os, shutil, subprocess, sys, time
cli = sys.argv[1]
profile = ['--profile', 'MP4 H.264 Video (mp4)']

def run(folder, *opts, chosen=profile):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    t = time.monotonic()
    subprocess.run([cli, 'convert', *chosen, *opts, '--video-dir', folder, 'clip.mp4'],
                   check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - t

copies = [run('out-copy', '--video-codec', 'copy', '--audio-codec', 'copy') for _ in range(3)]
encode = run('out-encode', '--resolution', '1920*1080', '--fps', '25')
# The same clip left to the copy of streams that already fit a 1080p profile.
fitting = [run('out-fit', '--copy-fitting', chosen=['--profile', 'YouTube']) for _ in range(3)]
print('copy %s s, fitting copy %s s, encode %.2f s' % (', '.join('%.2f' % c for c in copies),
      ', '.join('%.2f' % c for c in fitting), encode), file=sys.stderr)
print('FIGURE copy_vs_encode %.1f x target >= 20' % (encode / min(copies)))
print('FIGURE copy_fitting_vs_encode %.1f x target >= 20' % (encode / min(fitting)))
PY
