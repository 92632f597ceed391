# Sourced by the scripts that run the real application under Xvfb.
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
