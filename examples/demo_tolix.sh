#!/usr/bin/env bash
# Runs TOLIX on examples/GALLOWS.BAS, a small word game, in a scratch folder, and keeps the
# cross-reference report (and the printer file, when the report went to LPT1:) there.
# Usage: bash examples/demo_tolix.sh BUILD_DIR
set -eu
BUILD="${1:-build}"
PROGRAM="$(cd "$BUILD" && pwd)/tolix"
[ -x "$PROGRAM" ] || { echo "no program $PROGRAM: build it first (make)" >&2; exit 1; }
HERE="$(cd "$(dirname "$0")" && pwd)"
DIR="$(mktemp -d "${TMPDIR:-/tmp}/tolix_demo.XXXXXX")"
cp "$HERE/GALLOWS.BAS" "$DIR/GALLOWS.BAS"
echo "Answer: Return, N (keep the constants), GALLOWS.BAS, then Return for the report GALLOWS.XRF"
echo "(or LPT1: to print it). A key while the lines are read opens the halt menu: C goes on."
read -r -p "Press Return to start. " _
cd "$DIR"
DOS_LPT1="$DIR/LPT1.PRN" "$PROGRAM" || true
kept=""
for file in "$DIR"/*.XRF "$DIR"/*.xrf "$DIR/LPT1.PRN"; do
  [ -f "$file" ] && kept="$kept $file"
done
if [ -n "$kept" ]; then
  echo "Kept:$kept"
else
  echo "No report was written."
  rm -rf "$DIR"
fi
