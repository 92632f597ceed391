# Sourced by the command-line program's script tests.
. "$(dirname "${BASH_SOURCE[0]}")/world.sh"

# cli_setup NAME [TOOL...]: sets CLI to the program under test, checks that
# ffmpeg, ffprobe and the named tools are there, and makes a private world in
# $WORK (the current folder from then on): home, XDG folders, a private
# runtime folder and TMPDIR, no D-Bus, the offscreen platform. $WORK is
# removed at exit unless KEEP_WORK is set.
cli_setup() {
  local name="$1"; shift
  CLI="${TRELVIO_BIN_DIR:?set TRELVIO_BIN_DIR to the src folder of the build}/trelvio-cli"
  [[ -x "$CLI" ]] || { echo "missing $CLI" >&2; exit 1; }
  local tool
  for tool in ffmpeg ffprobe "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
  done
  WORK="$(mktemp -d "${TMPDIR:-/tmp}/trelvio-$name-XXXXXX")"
  [[ -n "${KEEP_WORK:-}" ]] || trap 'rm -rf "$WORK"' EXIT
  cd "$WORK"
  private_world "$WORK"
  export QT_QPA_PLATFORM=offscreen
}
