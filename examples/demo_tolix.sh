#!/usr/bin/env bash
# Runs TOLIX on examples/GALLOWS.BAS, a small word game, in a private scratch folder, and at a
# normal end keeps the cross-reference report (and the printer file, when the report went to
# LPT1:) there; an interrupted demo (Ctrl+C, a signal) removes the folder.
# Usage: bash examples/demo_tolix.sh BUILD_DIR
set -eu
BUILD="${1:-build}"
PROGRAM="$(cd "$BUILD" && pwd)/tolix"
[ -x "$PROGRAM" ] || { echo "no program $PROGRAM: build it first (make)" >&2; exit 1; }
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/demo_lib.sh"
kept=""
demo_keep() {
  [ -n "$kept" ] && echo "Kept:$kept"
}
demo_scratch tolix_demo
cp "$HERE/GALLOWS.BAS" "$DIR/GALLOWS.BAS"
echo "Answer Return, N (keep the constants), GALLOWS.BAS, then Return for the"
echo "report GALLOWS.XRF (or LPT1: to print it)."
echo "A key while the lines are read opens the halt menu: C goes on."
read -r -p "Press Return to start. " _
cd "$DIR"
DOS_LPT1="$DIR/LPT1.PRN" "$PROGRAM" || true
found=""
for file in "$DIR"/*.XRF "$DIR"/*.xrf "$DIR/LPT1.PRN"; do
  [ -f "$file" ] && found="$found $file"
done
[ -n "$found" ] || echo "No report was written."
kept="$found"
