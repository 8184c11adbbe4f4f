#!/usr/bin/env bash
# Runs KATUVC in a private scratch folder that is also drive C: (where the work file
# C:RAMLIST.TEM goes), on a catalogue that katuva makes from a few floppy images of its own, or
# on the bundled sample of twelve disks when mkfs.fat or mtools are missing. At a normal end the
# printer file stays in the scratch folder and everything else goes; an interrupted demo
# (Ctrl+C, a signal) removes the whole folder. Usage: bash examples/demo.sh BUILD_DIR
set -eu
BUILD="${1:-build}"
PROGRAM="$(cd "$BUILD" && pwd)/katuvc"
[ -x "$PROGRAM" ] || { echo "no program $PROGRAM: build it first (make)" >&2; exit 1; }
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/demo_lib.sh"
finished=0
# at a normal end the printer file stays (and its folder), everything else goes
demo_keep() {
  [ "$finished" = 1 ] && [ -s "$DIR/LPT1.PRN" ] || return 1
  find "$DIR" -mindepth 1 -maxdepth 1 ! -name LPT1.PRN -exec rm -rf {} +
  echo "Printer output kept: $DIR/LPT1.PRN"
}
demo_scratch katuv_demo
if bash "$HERE/demo_images.sh" "$BUILD" "$DIR/LIST.TEM" >/dev/null 2>&1; then
  echo "Catalogue: floppy images made and listed by katuva."
else
  rm -f "$DIR/LIST.TEM"
  cp "$HERE/LIST.TEM" "$DIR/LIST.TEM"
  echo "Catalogue: the bundled sample of twelve disks."
fi
echo "Answer Return three times, then Y and Return (print, 60 lines a page),"
echo "then Y four times, then 33 38 15 20 to sort by time and size."
echo "A key halts a long step: C goes on, PO stops the printer copy."
read -r -p "Press Return to start. " _
cd "$DIR"
DOS_DRIVE_C="$DIR" DOS_LPT1="$DIR/LPT1.PRN" "$PROGRAM" || true
echo "Work file: $({ wc -c <"$DIR/RAMLIST.TEM"; } 2>/dev/null || echo 0) bytes (42 a record, an end byte)."
finished=1
