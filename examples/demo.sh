#!/usr/bin/env bash
# Runs KATUVC on the sample catalogue of twelve disks in a scratch folder that is also drive C:
# (where the work file C:RAMLIST.TEM goes). Usage: bash examples/demo.sh BUILD_DIR
set -eu
BUILD="${1:-build}"
PROGRAM="$(cd "$BUILD" && pwd)/katuvc"
[ -x "$PROGRAM" ] || { echo "no program $PROGRAM: build it first (make)" >&2; exit 1; }
HERE="$(cd "$(dirname "$0")" && pwd)"
DIR="$(mktemp -d "${TMPDIR:-/tmp}/katuv_demo.XXXXXX")"
trap 'rm -rf "$DIR"' EXIT
cp "$HERE/LIST.TEM" "$DIR/LIST.TEM"
echo "Answer: Return (x3), N, Y Y Y Y, then 33 38 15 20 to sort by time and size; a key halts, C goes on."
read -r -p "Press Return to start. " _
cd "$DIR"
DOS_DRIVE_C="$DIR" DOS_LPT1="$DIR/LPT1.PRN" "$PROGRAM" || true
echo "Work file: $(wc -c <"$DIR/RAMLIST.TEM" 2>/dev/null || echo 0) bytes (42 a record and the end byte)."
