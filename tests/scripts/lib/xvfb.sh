# Sourced by the scripts that run the real application under Xvfb.
. "$(dirname "${BASH_SOURCE[0]}")/world.sh"

# app_setup NAME [TOOL...]: sets bin (the build's program folder), out (where
# screenshots go, $TRELVIO_TEST_OUT) and root (a new private world, see
# private_world, removed at exit), checks that Xvfb and the named tools are
# there, and leaves the platform to the application (X11). At exit
# app_cleanup ends $app_pid, $wm_pid and $xvfb_pid; a script with more to
# clean sets its own EXIT trap and calls app_cleanup from it.
app_setup() {
  local name="$1" tool; shift
  bin="${TRELVIO_BIN_DIR:?set TRELVIO_BIN_DIR to the src folder of the build}"
  out="${TRELVIO_TEST_OUT:-$PWD}"
  mkdir -p "$out"
  for tool in Xvfb xdpyinfo "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/bootstrap installs it)" >&2; exit 1; }
  done
  root="$(mktemp -d "${TMPDIR:-/tmp}/trelvio-$name-XXXXXX")"
  app_pid=""; wm_pid=""; xvfb_pid=""
  trap app_cleanup EXIT
  set -E
  trap 'script_failed $? $LINENO "$BASH_COMMAND"' ERR
  private_world "$root"
  unset QT_QPA_PLATFORM
}

# script_failed STATUS LINE COMMAND: the ERR trap. A command that fails ends
# the script (set -e); this says which one, whether the application is still
# running, and shows the end of every log in the world (a sanitizer's report
# included).
script_failed() {
  trap - ERR
  echo "FAIL: '$3' ended with status $1 (line $2)" >&2
  if [ -n "${app_pid:-}" ] && ! kill -0 "$app_pid" 2>/dev/null; then
    local status=0
    wait "$app_pid" 2>/dev/null || status=$?
    echo "the application is gone (status $status)" >&2
  fi
  local f
  for f in "$root"/*.log; do
    [ -f "$f" ] || continue
    echo "--- $f" >&2
    tail -n 40 "$f" >&2
  done
}

# app_cleanup: ends the application, the window manager and the X server,
# each with SIGTERM and, if it is still there after five seconds, SIGKILL, so
# a hung program cannot hold the script.
app_cleanup() {
  local pids p
  pids="$(echo ${app_pid:-} ${wm_pid:-} ${xvfb_pid:-})"
  if [ -n "$pids" ]; then
    # shellcheck disable=SC2086
    kill $pids 2>/dev/null || true
    for _ in $(seq 50); do
      for p in $pids; do kill -0 "$p" 2>/dev/null && break; p=""; done
      [ -z "$p" ] && break
      sleep 0.1
    done
    # shellcheck disable=SC2086
    kill -9 $pids 2>/dev/null || true
  fi
  wait 2>/dev/null || true
  rm -rf "$root"
}

# app_settings LINE...: the application's settings file, [General] with
# these lines. The online configuration always goes to a closed loopback
# port.
app_settings() {
  mkdir -p "$XDG_CONFIG_HOME/trelvio"
  { echo '[General]'; echo 'ZKConfigServerURLKey=http://127.0.0.1:9'; printf '%s\n' "$@"; } \
    > "$XDG_CONFIG_HOME/trelvio/Trelvio 3.conf"
}

# wait_for TENTHS COMMAND...: runs the command every tenth of a second until
# it succeeds (status 0) or the time is up (status 1).
wait_for() {
  local n="$1"; shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# quit_app [TENTHS]: asks the application to quit (SIGTERM), waits for its
# end (30 s unless told) and fails the script if it stays; sets app_status.
quit_app() {
  kill -TERM "$app_pid"
  if ! wait_for "${1:-300}" app_gone; then
    echo "the application did not quit" >&2
    [ ! -f "$root/app.log" ] || cat "$root/app.log" >&2
    exit 1
  fi
  app_status=0; wait "$app_pid" || app_status=$?
  app_pid=""
}
app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
# start_xvfb: starts a private X server on a display number it picks itself
# (so parallel tests never share one), exports DISPLAY and sets xvfb_pid and
# display; waits until the server answers. The server does not reset when
# its last client leaves (-noreset): a reset between the readiness check and
# the next client refuses that client's connection.
start_xvfb() {
  local fdfile
  fdfile="$(mktemp "${TMPDIR:-/tmp}/xvfb-display-XXXXXX")"
  Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset >"$fdfile" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$fdfile" ] && break
    sleep 0.1
  done
  display=":$(head -n1 "$fdfile" | tr -dc 0-9)"
  rm -f "$fdfile"
  if [ "$display" = ":" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY="$display"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "Xvfb on $display does not answer" >&2
  return 1
}

# activate_window ID: gives the window the keyboard focus, through the
# window manager when there is one, and waits until it has it.
activate_window() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
}

# start_openbox [log]: starts openbox on $DISPLAY, sets wm_pid and waits until
# it manages the screen; starts it again if it went away at once.
start_openbox() {
  local log="${1:-/dev/null}" attempt
  for attempt in 1 2 3; do
    openbox --sm-disable >>"$log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  done
  echo "openbox did not start on $DISPLAY" >&2
  [ "$log" = /dev/null ] || cat "$log" >&2
  return 1
}

# settled_shot WINDOW FILE [TENTHS]: saves what WINDOW (an X window id, or
# root) shows to FILE once the picture holds still (two captures a fifth of a
# second apart alike: no repaint pending); after TENTHS (5 s unless told) it
# saves what it shows then.
settled_shot() {
  local window="$1" file="$2" n="${3:-50}" last="" now capture="$root/settle.ppm"
  for _ in $(seq $(( (n + 1) / 2 ))); do
    import -display "$DISPLAY" -window "$window" "ppm:$capture" 2>/dev/null || true
    now="$(md5sum <"$capture" 2>/dev/null || true)"
    [ "$now" = "$last" ] && break
    last="$now"
    sleep 0.2
  done
  convert "$capture" "$file"
}
