# shellcheck shell=bash
# Sourced by the script tests (through cli.sh and xvfb.sh).

# private_world DIR: a private home in DIR for the programs under test: home,
# XDG folders, a private runtime folder and TMPDIR, and D-Bus addresses that
# lead nowhere. Nothing the programs write reaches the real home.
private_world() {
  local dir="$1"
  export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
         XDG_CACHE_HOME="$dir/cache" XDG_STATE_HOME="$dir/state" XDG_RUNTIME_DIR="$dir/runtime" \
         TMPDIR="$dir/tmp"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-session-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-system-bus"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$TMPDIR"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# make_clip FILE FFMPEG-ARGUMENTS...: FILE as "ffmpeg <arguments> FILE" makes
# it, for clips made from lavfi sources alone. Each clip is made once into the
# build tree's media cache ($TRELVIO_TEST_MEDIA_DIR/scripts, under a name
# taken from the arguments and FILE's extension, written under a temporary
# name and then renamed into place), shared by the scripts and kept between
# runs; FILE is a copy. Without the cache folder the clip is made in place.
make_clip() {
  local file="$1"; shift
  if [ -z "${TRELVIO_TEST_MEDIA_DIR:-}" ]; then
    ffmpeg -nostdin -y -v error "$@" "$file"
    return
  fi
  local ext="${file##*.}" cache="$TRELVIO_TEST_MEDIA_DIR/scripts" key
  key="$(printf '%s\n' "$@" | sha1sum | cut -c1-20)"
  mkdir -p "$cache"
  if [ ! -s "$cache/$key.$ext" ]; then
    local partial
    partial="$(mktemp --suffix=".$ext" "$cache/.partial-XXXXXX")"
    if ! ffmpeg -nostdin -y -v error "$@" "$partial"; then
      rm -f "$partial"
      return 1
    fi
    mv -f "$partial" "$cache/$key.$ext"
  fi
  cp "$cache/$key.$ext" "$file"
}

# fake_ffmpeg DIR STEP...: DIR/ffmpeg, the test program fake_ffmpeg
# ($TRELVIO_FAKE_FFMPEG, see tests/support/fake_ffmpeg.cpp) following these
# steps, one an argument (e.g. "write 4096" "progress 5 100"). Put DIR ahead
# on PATH for the program under test to run it in place of ffmpeg.
fake_ffmpeg() {
  local dir="$1"; shift
  local program="${TRELVIO_FAKE_FFMPEG:?set TRELVIO_FAKE_FFMPEG to the build\'s fake_ffmpeg program}"
  [ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
  mkdir -p "$dir"
  ln -sf "$program" "$dir/ffmpeg"
  printf '%s\n' "$@" > "$dir/ffmpeg.plan"
}
