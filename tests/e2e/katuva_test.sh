#!/usr/bin/env bash
# KATUVA end to end: two FAT floppy images, a folder standing for a 1.44 MB floppy and an empty
# image are listed into LIST.TEM; the lines are checked column by column; a missing SOURCE
# leaves the file as it was; then KATUVB and KATUVC, run in tmux at 80 x 25 as a person would,
# read the file and show per disk the free bytes, used bytes and file counts worked out below.
# Last, the progress line of a long run, on the pane and gone at the end.
# Usage: bash tests/e2e/katuva_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: katuva_test.sh BUILD_DIR}"
source "$(dirname "$0")/lib.sh"
e2e_init katuva
BUILD="$(cd "$BUILD" && pwd)"
for program in katuva katuvb katuvc; do
  [ -x "$BUILD/$program" ] || e2e_fail "no program $BUILD/$program"
done
MKFS="$(command -v mkfs.fat || command -v /usr/sbin/mkfs.fat || command -v /sbin/mkfs.fat || true)"
if [ -z "$MKFS" ] || ! command -v mcopy >/dev/null; then
  echo "SKIP [katuva]: mkfs.fat or mcopy missing"
  exit 77
fi
export MTOOLS_SKIP_CHECK=1
cd "$E2E_DIR" || e2e_fail "no scratch folder"

# file NAME BYTES: a file of BYTES bytes in the fixture folder.
file() { head -c "$2" /dev/zero >"$E2E_DIR/fix/$1"; }

# --- the disks --------------------------------------------------------------------------------
mkdir -p fix work/old
file readme.txt 6
file "Long File Name.data" 5000
file prog.exe 1201
file inner.txt 302
file big.dat 100000
touch -d "1986-03-14 10:20" "fix/Long File Name.data"

# Disk 1, 360 KB, 354 clusters of 1024 bytes: readme 1 + Long File Name 5 + prog 2 + DOCS 1 +
# DOCS/inner 1 = 10 clusters, 362496 - 10240 = 352256 free; every file is listed, DOCS\INNER.TXT
# after the root's four entries: used 6 + 5000 + 1201 + 302 = 6509; 5 entries.
"$MKFS" -C -n "FLOPPY 1" one.img 360 >/dev/null || e2e_fail "mkfs.fat failed"
(cd fix && mcopy -m -i ../one.img readme.txt "Long File Name.data" prog.exe ::/) || e2e_fail "mcopy"
mmd -i one.img ::/DOCS && mcopy -i one.img fix/inner.txt ::/DOCS/ || e2e_fail "mmd/mcopy"
# Disk 2, the folder "work" as a 1.44 MB floppy: 100 + 2000 + old/x 50 + hidden 25 = 2175 bytes
# under it, 1457664 - 2175 = 1455489 free; all of them listed (the hidden .cache as CACHE~1 first,
# OLD\X.TXT last): used 2175; 5 entries.
head -c 100 /dev/zero >work/notes.txt
head -c 2000 /dev/zero >work/data.bin
head -c 50 /dev/zero >work/old/x.txt
head -c 25 /dev/zero >work/.cache
# Disk 3, an empty 1.44 MB image without label: 1457664 free, nothing used, 0 entries.
"$MKFS" -C blank.ima 1440 >/dev/null || e2e_fail "mkfs.fat failed"
# Disk 4, 720 KB, 730112 bytes free when empty; big.dat takes 98 clusters of 1024 (100352
# bytes): 629760 free; used 100000; 1 entry.
"$MKFS" -C -n "ARCHIVE" four.dsk 720 >/dev/null || e2e_fail "mkfs.fat failed"
mcopy -i four.dsk fix/big.dat ::/ || e2e_fail "mcopy"

# --- katuva ---------------------------------------------------------------------------------
"$BUILD/katuva" --disk-size 1457664 one.img work blank.ima four.dsk >out.txt 2>err.txt
status=$?
[ "$status" = 0 ] || e2e_fail "katuva ended with $status: $(cat err.txt)"
[ -s err.txt ] && e2e_fail "katuva warned: $(cat err.txt)"
[ -s out.txt ] && e2e_fail "katuva printed: $(cat out.txt)"
[ -f LIST.TEM ] || e2e_fail "no LIST.TEM in the current folder"

mapfile -t LINES < <(tr -d '\r' <LIST.TEM)
[ "$(grep -c $'\r$' LIST.TEM)" = "$(wc -l <LIST.TEM)" ] || e2e_fail "not every line ends in CR LF"
[ "${#LINES[@]}" = 31 ] || e2e_fail "LIST.TEM has ${#LINES[@]} lines, expected 31"

# expect_line N TEXT: line N (1-based) of LIST.TEM is TEXT.
expect_line() {
  [ "${LINES[$1 - 1]}" = "$2" ] || e2e_fail "line $1: '${LINES[$1 - 1]}', expected '$2'"
}
# expect_cols N FROM TO TEXT: columns FROM-TO of line N hold TEXT.
expect_cols() {
  local line="${LINES[$1 - 1]}"
  [ "${line:$(($2 - 1)):$(($3 - $2 + 1))}" = "$4" ] ||
    e2e_fail "line $1 columns $2-$3: '${line:$(($2 - 1)):$(($3 - $2 + 1))}', expected '$4'"
}

expect_line 1 ""
expect_line 2 " Volume in drive A is FLOPPY 1"
expect_line 3 " Directory of  A:\\"
expect_line 4 ""
expect_cols 5 1 21 "README   TXT        6"
expect_line 6 "LONGFI~1 DAT     5000  03-14-86  10:20a"
expect_cols 7 1 21 "PROG     EXE     1201"
expect_cols 8 1 21 "$(printf '%-13s<DIR>   ' DOCS)"
for n in 5 7 8; do
  expect_cols $n 22 23 "  "
  expect_cols $n 32 33 "  "
  [[ "${LINES[$n - 1]:23:8}" =~ ^[01][0-9]-[0-3][0-9]-[0-9][0-9]$ ]] || e2e_fail "line $n: no date"
  [[ "${LINES[$n - 1]:33:6}" =~ ^[01][0-9]:[0-5][0-9][ap]$ ]] || e2e_fail "line $n: no time"
done
expect_cols 9 1 21 "INNER    TXT      302"
expect_line 10 "        5 File(s)          352256 bytes free"
expect_line 12 " Volume in drive A is WORK"
expect_cols 15 1 21 "CACHE~1            25"
expect_cols 16 1 21 "DATA     BIN     2000"
expect_cols 17 1 21 "NOTES    TXT      100"
expect_cols 18 1 21 "$(printf '%-13s<DIR>   ' OLD)"
expect_cols 19 1 21 "X        TXT       50"
expect_line 20 "        5 File(s)         1455489 bytes free"
expect_line 22 " Volume in drive A has no label"
expect_line 25 "        0 File(s)         1457664 bytes free"
expect_line 27 " Volume in drive A is ARCHIVE"
expect_cols 30 1 21 "BIG      DAT   100000"
expect_line 31 "        1 File(s)          629760 bytes free"

# The listing passes katuva's own check of how the analysers read it.
"$BUILD/katuva" --check LIST.TEM >out.txt 2>err.txt || e2e_fail "katuva --check: $(cat out.txt err.txt)"
[ "$(cat out.txt)" = "LIST.TEM: 4 disks, read right by the analysers" ] ||
  e2e_fail "katuva --check printed: $(cat out.txt)"

# A missing SOURCE after good ones: exit 1, one line naming it, LIST.TEM untouched.
cp LIST.TEM before.tem
"$BUILD/katuva" one.img nothere.img >out.txt 2>err.txt
status=$?
[ "$status" = 1 ] || e2e_fail "katuva with a missing source ended with $status"
[ "$(cat err.txt)" = "katuva: nothere.img: no such file or folder" ] ||
  e2e_fail "message for a missing source: '$(cat err.txt)'"
cmp -s LIST.TEM before.tem || e2e_fail "LIST.TEM changed after an error"

# --- the analysers read it ------------------------------------------------------------------
# row FREE USED FILES DISK: a row of the disk summary, " ########" four times.
row() { printf ' %8d %8d %8d %8d' "$4" "$1" "$2" "$3"; }
EXPECTED=("$(row 352256 6509 5 1)" "$(row 1455489 2175 5 2)" "$(row 1457664 0 0 3)"
  "$(row 629760 100000 1 4)")
# 3895169 bytes free, 108684 used and 11 entries in all; averages 973792.25, 27171 and 2.75.
TOTALS="Totals   $(printf ' %8d %8d %8d' 3895169 108684 11)"
AVERAGES="Averages $(printf ' %8d %8d %8d' 973792 27171 3)"

# analyse PROGRAM WORKFILE: runs the analyser on LIST.TEM answering no to every step question.
analyse() {
  e2e_start env DOS_TICK_MS=0 "$BUILD/$1"
  e2e_wait_for "Hit Return"
  e2e_keys Enter
  e2e_wait_for "Name of input file assumed: LIST.TEM"
  e2e_keys Enter
  if [ -n "$2" ]; then
    e2e_wait_for "Input name of SORT file"
    e2e_type "$2"
    e2e_keys Enter
  fi
  local question
  for question in "line printer" "disk combinations" "duplicate records" "list all records" \
    "sort data"; do
    e2e_wait_for "$question"
    e2e_type "N"
    e2e_keys Enter
  done
  e2e_wait_for "Averages"
  local screen expected
  screen="$(e2e_capture)"
  for expected in "${EXPECTED[@]}" "$TOTALS" "$AVERAGES"; do
    grep -qxF -- "$expected" <<<"$(sed 's/ *$//' <<<"$screen")" ||
      e2e_fail "$1: no row '$expected'"
  done
  [ "$(e2e_wait_exit)" = 0 ] || e2e_fail "$1 did not end with status 0"
  e2e_stop
}

analyse katuvb ""
analyse katuvc "RAMLIST.TEM"

# --- the progress line ----------------------------------------------------------------------
# 600 gzipped floppy images (links of one) in a folder whose name makes the line longer than the
# pane: after a second the line "katuva: N of 600 sources, NAME" shows, cut to 79 columns with
# "...", and at the end it is gone, the summary in its place.
LONG="a_folder_whose_name_is_long_enough_to_pass_the_width_of_the_pane_at_the_end"
mkdir "$LONG"
"$MKFS" -C -n PILE pile.img 1440 >/dev/null && gzip pile.img || e2e_fail "no gzipped image"
if "$BUILD/katuva" -o - pile.img.gz >/dev/null 2>&1; then
  for i in $(seq 100 699); do ln pile.img.gz "$LONG/d$i.img.gz"; done
  e2e_start "$BUILD/katuva" -o PILE.TEM "$LONG"/d*.img.gz
  e2e_wait_for " of 600 sources, a_folder_" 20
  shown="$(e2e_capture | grep -F " of 600 sources, " | head -1 | sed 's/ *$//')"
  [[ "$shown" =~ ^katuva:\ [0-9]+\ of\ 600\ sources,\ a_folder_.*\.\.\.$ ]] ||
    e2e_fail "progress line '$shown'"
  [ "${#shown}" = 79 ] || e2e_fail "progress line of ${#shown} columns, expected 79"
  [ "$(e2e_wait_exit 60)" = 0 ] || e2e_fail "katuva over the pile did not end with status 0"
  e2e_capture | grep -qF " of 600 sources, " && e2e_fail "the progress line was left on the screen"
  e2e_capture | grep -qF "katuva: 600 sources read, 600 disks written" || e2e_fail "no summary"
  e2e_stop
else
  echo "note [katuva]: no gzipped images in this build; the progress line is not tried"
fi
e2e_pass
