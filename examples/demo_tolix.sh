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
DIR="$(mktemp -d "${TMPDIR:-/tmp}/tolix_demo.XXXXXX")"
kept=""
clean_up() {
  if [ -n "$kept" ]; then
    echo "Kept:$kept"
  else
    rm -rf "$DIR"
  fi
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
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
