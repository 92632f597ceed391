#!/usr/bin/env bash
# trelvio-cli prints only its own lines: run without a runtime folder, with a
# runtime folder of the wrong mode and with no display, probe, profiles and
# convert (with a text watermark, which needs fonts) leave the error stream
# empty when they succeed, and a failure writes only the program's own lines.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/lib/cli.sh"
cli_setup quiet
mkdir -m 755 "$WORK/open-runtime"

fail() { echo "FAIL: $*" >&2; exit 1; }
make_clip clip.mp4 -f lavfi -i "testsrc2=size=320x240:rate=25:duration=1" \
    -f lavfi -i "sine=frequency=440:duration=1" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
    -c:a aac -shortest
printf 'not media' > broken.mp4

# The environments a script may call us from: no runtime folder at all, one
# that is open to others, and neither a runtime folder nor a platform named.
run() {
    local setting="$1"; shift
    case "$setting" in
        unset) env -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$CLI" "$@" ;;
        open) env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$WORK/open-runtime" "$CLI" "$@" ;;
        offscreen) env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen "$CLI" "$@" ;;
    esac
}

n=0
for setting in unset open offscreen; do
    n=$((n + 1))
    for cmd in "probe clip.mp4" "probe --json clip.mp4" "profiles" "profiles --json" \
               "convert --dry-run clip.mp4" \
               "convert --video-codec libx264 --resolution 160*120 --watermark-text Quiet --video-dir out$n clip.mp4"; do
        # shellcheck disable=SC2086
        run "$setting" $cmd > out.txt 2> err.txt || fail "$setting: '$cmd' failed: $(cat err.txt)"
        [[ -s out.txt ]] || fail "$setting: '$cmd' printed nothing"
        [[ ! -s err.txt ]] || fail "$setting: '$cmd' wrote to the error stream: $(cat err.txt)"
    done
    [[ -s "$(ls out$n/clip.* 2>/dev/null | head -1)" ]] || fail "$setting: no converted file"
done

# A failure: every line on the error stream is one of ours.
set +e
run unset probe broken.mp4 > out.txt 2> err.txt; rc=$?
run unset convert --video-dir outb broken.mp4 >> out.txt 2>> err.txt
set -e
[[ $rc -ne 0 ]] || fail "probing a broken file succeeded"
[[ -s err.txt ]] || fail "a failure said nothing"
if grep -v '^trelvio-cli' err.txt; then
    fail "lines that are not the program's own on the error stream"
fi
echo "ok"
