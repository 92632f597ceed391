#!/usr/bin/env bash
# Pictures per byte and per second: one clip of detailed, moving content
# (1080p, 29.97 frames/s, 60 s unless TRELVIO_BENCH_QUALITY_SECONDS says
# otherwise) converted with the default phone profile in Quality mode by
# trelvio-cli and with HandBrakeCLI's closest stock preset (installed here
# with apt-get when missing). For both: the wall time, the processor time
# of the tools, the file size and the SSIM of the picture against the
# source; then our figures as ratios of HandBrake's. The target: a size
# ratio of at most 1 at an SSIM no lower, in no more time.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TRELVIO_BUILD_DIR:-$top/build}"
CLI="$build/src/trelvio-cli"
[[ -x "$CLI" ]] || { echo "missing $CLI" >&2; exit 1; }
SECONDS_LONG="${TRELVIO_BENCH_QUALITY_SECONDS:-60}"
HB_PRESET="${TRELVIO_BENCH_HB_PRESET:-Apple 1080p30 Surround}"
QUALITY="${TRELVIO_BENCH_QUALITY:-default}"

if ! command -v HandBrakeCLI >/dev/null; then
    echo "installing handbrake-cli" >&2
    (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq handbrake-cli) >&2
fi

WORK="$(mktemp -d "${TMPDIR:-/tmp}/trelvio-bench-quality-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" \
       XDG_CACHE_HOME="$WORK/cache" XDG_STATE_HOME="$WORK/state" XDG_RUNTIME_DIR="$WORK/runtime" \
       TMPDIR="$WORK/tmp" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$TMPDIR" out-cli
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The source: a Mandelbrot zoom (fine detail everywhere) with a slow pan and
# zoom over it, and film-like grain that changes every frame, stored nearly
# losslessly so that both tools start from the same pictures.
ffmpeg -nostdin -y -v error \
    -f lavfi -i "mandelbrot=size=960x540:rate=30000/1001:maxiter=300,zoompan=z='1.15+0.1*sin(on/45)':x='iw/2-(iw/zoom/2)+60*sin(on/70)':y='ih/2-(ih/zoom/2)+40*cos(on/55)':d=1:s=1920x1080:fps=30000/1001,noise=alls=10:allf=t+u,format=yuv420p" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000,aformat=channel_layouts=stereo" \
    -t "$SECONDS_LONG" -c:v libx264 -preset ultrafast -crf 8 -c:a pcm_s16le source.mkv

python3 - "$CLI" "$HB_PRESET" "$QUALITY" <<'PY'
import os, re, resource, subprocess, sys, time
cli, preset = sys.argv[1], sys.argv[2]
quality = ['--quality', sys.argv[3]]

def child_cpu():
    u = resource.getrusage(resource.RUSAGE_CHILDREN)
    return u.ru_utime + u.ru_stime

def timed(cmd):
    t, c = time.monotonic(), child_cpu()
    subprocess.run(cmd, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - t, child_cpu() - c

def ssim(path):
    out = subprocess.run(['ffmpeg', '-nostdin', '-v', 'info', '-i', path, '-i', 'source.mkv',
                          '-lavfi', '[0:v][1:v]ssim', '-f', 'null', '-'],
                         check=True, capture_output=True, text=True).stderr
    m = re.findall(r'All:([0-9.]+)', out)
    return float(m[-1])

ours_wall, ours_cpu = timed([cli, 'convert', *quality, '--video-dir', 'out-cli', 'source.mkv'])
ours = [os.path.join('out-cli', f) for f in os.listdir('out-cli')][0]
hb_wall, hb_cpu = timed(['HandBrakeCLI', '--preset', preset, '-i', 'source.mkv', '-o', 'handbrake.mp4'])
hb = 'handbrake.mp4'
ours_size, hb_size = os.path.getsize(ours), os.path.getsize(hb)
ours_ssim, hb_ssim = ssim(ours), ssim(hb)
print('FIGURE quality_ours_time %.1f s (wall; %.1f s processor)' % (ours_wall, ours_cpu))
print('FIGURE quality_handbrake_time %.1f s (wall; %.1f s processor; preset "%s")' % (hb_wall, hb_cpu, preset))
print('FIGURE quality_ours_size %.2f MB' % (ours_size / 1e6))
print('FIGURE quality_handbrake_size %.2f MB' % (hb_size / 1e6))
print('FIGURE quality_ours_ssim %.5f - ' % ours_ssim)
print('FIGURE quality_handbrake_ssim %.5f - ' % hb_ssim)
print('FIGURE quality_size_ratio %.3f x target <=1 (ours/HandBrake)' % (ours_size / hb_size))
print('FIGURE quality_ssim_diff %+.5f - target >=0 (ours-HandBrake)' % (ours_ssim - hb_ssim))
print('FIGURE quality_time_ratio %.3f x target <=1 (wall, ours/HandBrake)' % (ours_wall / hb_wall))
print('FIGURE quality_cpu_ratio %.3f x target <=1 (processor, ours/HandBrake)' % (ours_cpu / hb_cpu))
PY
