#!/usr/bin/env bash
# The README's quick start as a newcomer runs it: its block, taken from README.md as it stands,
# run from the top of the tree (its `make` included) with TMPDIR pointing into a scratch folder,
# so that the private folder it makes is found and removed afterwards. The printer copy of
# KATUVC and TOLIX's report are then checked against what the disks hold, worked out from the
# files put on them.
#   bash tests/e2e/quickstart_test.sh BUILD_DIR
set -uo pipefail
tree="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quickstart.XXXXXX")" || exit 1
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL [quickstart]: $*" >&2
  exit 1
}

# The block: the lines between the "```sh" after "## Quick start" and the next "```".
awk '/^## Quick start/ { section = 1; next }
     /^## / { section = 0 }
     section && /^```sh$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$tree/README.md" >"$scratch/block.sh"
[ -s "$scratch/block.sh" ] || fail "no quick-start block in README.md"
head -1 "$scratch/block.sh" | grep -qx 'make' || fail "the block does not start with make"

mkdir "$scratch/tmp"
(cd "$tree" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL TMPDIR="$scratch/tmp" \
  bash -e "$scratch/block.sh") >"$scratch/out.txt" 2>"$scratch/err.txt" ||
  fail "the block failed: $(tail -20 "$scratch/err.txt")"
folders=("$scratch"/tmp/*/)
[ "${#folders[@]}" = 1 ] && [ -d "${folders[0]}" ] || fail "no private folder made: ${folders[*]}"
dir="${folders[0]%/}"

# What the two disks hold: GALLOWS.BAS on a 1.44 MB floppy (1457664 bytes free when empty,
# files take whole clusters of 512 bytes), and the folder of an 11-byte letter counted as a
# 360 KB floppy (362496 bytes less the bytes in it).
used1=$(stat -c %s "$tree/examples/GALLOWS.BAS")
free1=$((1457664 - (used1 + 511) / 512 * 512))
used2=11
free2=$((362496 - used2))
report="$(tr -d '\r' <"$dir/REPORT.PRN")" || fail "no printer file REPORT.PRN"
line() {
  printf '%s\n' "$report" | grep -qxF -- "$1" || fail "REPORT.PRN has no line '$1':
$report"
}
line "     Disk     Free     Used  Records"
line "$(printf '%9d%9d%9d%9d' 1 "$free1" "$used1" 1)"
line "$(printf '%9d%9d%9d%9d' 2 "$free2" "$used2" 1)"
line "$(printf 'Totals   %9d%9d%9d' $((free1 + free2)) $((used1 + used2)) 2)"
# averages of two disks, halves rounded up
line "$(printf 'Averages %9d%9d%9d' $(((free1 + free2 + 1) / 2)) $(((used1 + used2 + 1) / 2)) 1)"
# the free bytes of the larger disk do not fit the combinations report's six places
line "Disk   1 has %$free1 bytes free can fit Disk   2 using $(printf '%6d' $used2) bytes  "
line "Disk #  1 Volume drive A is GAMES       "
line "Disk #  2 Volume ive A is LETTERS       "
printf '%s\n' "$report" | grep -q "^GALLOWS  BAS $(printf '%8d' "$used1")  " ||
  fail "no entry line of GALLOWS.BAS: $report"

# TOLIX's report: its header names the program, and GOSUB is listed with the lines it is on.
xrf="$(tr -d '\r\032' <"$dir/GALLOWS.XRF")" || fail "no report GALLOWS.XRF"
[ "$(printf '%s\n' "$xrf" | head -1)" = "XREF for GALLOWS.BAS" ] || fail "report header: $xrf"
gosub_lines="$(awk '/GOSUB/ { printf " +%d", $1 }' "$tree/examples/GALLOWS.BAS")"
printf '%s\n' "$xrf" | grep -Eq "^ *[0-9]+ +GOSUB$gosub_lines *\$" ||
  fail "GOSUB is not listed on lines$gosub_lines: $(printf '%s\n' "$xrf" | grep GOSUB)"

# the block shows both reports on its standard output
grep -q "Totals" "$scratch/out.txt" && grep -q "XREF for GALLOWS.BAS" "$scratch/out.txt" ||
  fail "the block did not show the reports"
echo "quickstart_test: ok"
