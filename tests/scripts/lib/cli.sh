# Sourced by the command-line program's script tests.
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
  export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" \
         XDG_CACHE_HOME="$WORK/cache" XDG_STATE_HOME="$WORK/state" XDG_RUNTIME_DIR="$WORK/runtime" \
         TMPDIR="$WORK/tmp" QT_QPA_PLATFORM=offscreen
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-session-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-system-bus"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$TMPDIR"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}
