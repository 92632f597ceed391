#!/usr/bin/env bash
# The layer rules of cmake/layers.txt hold and are enforced:
# - scripts/check-layers passes on this tree, and on a small tree refuses an
#   include from a lower folder into a higher one and a file in no folder of
#   the table;
# - the configure step fails, naming the link, when a lower layer's library
#   links a higher one (-DTRELVIO_LAYER_CHECK_PROBE=ON), and passes without.
set -euo pipefail

SRC="${TRELVIO_SOURCE_DIR:?set TRELVIO_SOURCE_DIR to the source checkout}"
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 1; }
WORK="$(mktemp -d "${TMPDIR:-/tmp}/trelvio-layers-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

"$SRC/scripts/check-layers" "$SRC" >/dev/null || fail "check-layers finds problems in the tree"

# A small tree with the real table: downward includes pass, upward ones fail.
tree="$WORK/tree"
mkdir -p "$tree/cmake" "$tree/src/Platform" "$tree/src/Views" "$tree/src/Media"
cp "$SRC/cmake/layers.txt" "$tree/cmake/"
printf '#include "Platform/Base.h"\n#include <QWidget>\n' >"$tree/src/Views/Panel.h"
printf '#include <QString>\n' >"$tree/src/Platform/Base.h"
printf '#include "Platform/Base.h"\n#include "Media/Item.h"\n' >"$tree/src/Media/Item.h"
"$SRC/scripts/check-layers" "$tree" >"$WORK/ok.txt" || fail "downward includes refused: $(cat "$WORK/ok.txt")"

printf '#include <QString>\n#include "Views/Panel.h"\n' >"$tree/src/Platform/Base.h"
if "$SRC/scripts/check-layers" "$tree" >"$WORK/up.txt" 2>&1; then fail "an upward include passed"; fi
grep -q 'src/Platform/Base.h:2: Platform (platform) includes Views/Panel.h' "$WORK/up.txt" \
    || fail "upward include not named: $(cat "$WORK/up.txt")"

printf '#include <QString>\n#include "../Views/Panel.h"\n' >"$tree/src/Platform/Base.h"
if "$SRC/scripts/check-layers" "$tree" >"$WORK/relative.txt" 2>&1; then fail "a relative upward include passed"; fi

printf '#include <QString>\n' >"$tree/src/Platform/Base.h"
mkdir -p "$tree/src/Stray"
printf '\n' >"$tree/src/Stray/Lost.cpp"
if "$SRC/scripts/check-layers" "$tree" >"$WORK/stray.txt" 2>&1; then fail "a file outside the table passed"; fi
grep -q 'src/Stray/Lost.cpp: in no folder' "$WORK/stray.txt" || fail "stray file not named: $(cat "$WORK/stray.txt")"

# The configure step refuses a lower layer linking a higher one.
build="$WORK/build"
options=(-DTRELVIO_BUILD_TESTS=OFF -DTRELVIO_BUILD_BENCH=OFF -DTRELVIO_FUZZ=OFF)
if cmake -S "$SRC" -B "$build" "${options[@]}" -DTRELVIO_LAYER_CHECK_PROBE=ON >"$WORK/probe.txt" 2>&1; then
    fail "configure passed with the platform layer linking the views layer"
fi
grep -q 'trelvio_platform (layer platform) links trelvio_views (layer views)' "$WORK/probe.txt" \
    || fail "configure failed without naming the link: $(tail -20 "$WORK/probe.txt")"
cmake -S "$SRC" -B "$build" "${options[@]}" -DTRELVIO_LAYER_CHECK_PROBE=OFF >"$WORK/plain.txt" 2>&1 \
    || fail "configure failed without the probe: $(tail -20 "$WORK/plain.txt")"
echo "layer rules hold"
