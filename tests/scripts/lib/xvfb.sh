# Sourced by the scripts that run the real application under Xvfb.
# start_xvfb: starts a private X server on a display number it picks itself
# (so parallel tests never share one), exports DISPLAY and sets xvfb_pid and
# display; waits until the server answers.
start_xvfb() {
  local fdfile
  fdfile="$(mktemp "${TMPDIR:-/tmp}/xvfb-display-XXXXXX")"
  Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp >"$fdfile" 2>/dev/null &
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
