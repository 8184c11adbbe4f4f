#!/usr/bin/env bash
# KATUVC and KATUVB in tmux at 80 x 25 on a small listing: the introduction (frame, page
# header, a key starting the text again at page 1, the closing prompt after six quiet pages),
# the option dialogue of each edition cell by cell, and the halt menu drawn over the reader by
# a key typed ahead of it (C goes on to the end of the run, any other answer stops it).
# Usage: bash tests/e2e/katuv_dialogue_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: katuv_dialogue_test.sh BUILD_DIR}"
source "$(dirname "$0")/lib.sh"
e2e_init katuv_dialogue
BIN="$(cd "$BUILD" && pwd)"
for p in katuvc katuvb; do [ -x "$BIN/$p" ] || e2e_fail "no program $BIN/$p"; done
CLOCK="1986-03-14 10:20:30"

# The fixture listing: two disks as the directory command prints them, CR LF line ends.
write_listing() {
  printf '%s\r\n' \
    "" \
    " Volume in drive A is UTILITIES" \
    " Directory of  A:\\" \
    "" \
    "COMMAND  COM    23791  12-30-85  12:00p" \
    "FORMAT   COM     9398  12-30-85  12:00p" \
    "        2 File(s)    327680 bytes free" \
    "" \
    " Volume in drive A has no label" \
    " Directory of  A:\\" \
    "" \
    "COMMAND  COM    23791  12-30-85  12:00p" \
    "        1 File(s)    337920 bytes free" >"$E2E_DIR/LIST.TEM"
}

# repeat N TEXT: TEXT N times.
repeat() { local s="" i; for ((i = 0; i < $1; i++)); do s+="$2"; done; printf '%s' "$s"; }

# expect_row N TEXT: row N is TEXT followed by blanks only.
expect_row() {
  local got want="$2"
  got="$(e2e_row "$1")"
  got="${got%"${got##*[! ]}"}"
  want="${want%"${want##*[! ]}"}"
  [ "$got" = "$want" ] || e2e_fail "row $1: expected '$want', found '$got'"
}


# start PROGRAM TICK_MS: starts an analyser in the scratch folder with drive C there too.
start() {
  e2e_start env DOS_TICK_MS="$2" DOS_CLOCK="$CLOCK" DOS_DRIVE_C="$E2E_DIR" \
    DOS_LPT1="$E2E_DIR/LPT1.PRN" "$BIN/$1"
}

SIDE="|$(repeat 62 ' ')|"
TOP="/$(repeat 62 '=')\\"
BOTTOM="\\$(repeat 62 '=')/"
COLONS="$(repeat 54 ':')"
DIAMONDS="$(repeat 46 '♦')"

write_listing

# --- KATUVC: the introduction, slowed once ---------------------------------------------------
start katuvc 2
e2e_wait_for "Page: 3 "
e2e_type "x"
e2e_wait_for " slow "
e2e_wait_for "Page: 1 "
e2e_expect_at 1 46 "Page: 1  Time: 10:20:30"
e2e_expect_at 14 62 " slow "
e2e_wait_for "Hit Return  to start" 30
expect_row 1 "$(repeat 45 ' ')Page: 6  Time: 10:20:30"
expect_row 3 "    $TOP"
expect_row 4 "    |  $(printf '%-58s' '                        KATUVC')  |"
expect_row 9 "    $BOTTOM"
e2e_expect_at 6 5 "|"
e2e_expect_at 6 68 "|"
e2e_expect_at 7 5 "$SIDE"
e2e_expect_at 14 62 "      "
e2e_expect_at 16 5 " Hit Return  to start ? "
e2e_expect_at 19 50 " Hit any key to SLOW message "
e2e_answer ""

# --- KATUVC: the option dialogue -------------------------------------------------------------
e2e_wait_for "Input new name or Return"
expect_row 1 "Name of input file assumed: LIST.TEM$(repeat 18 ':')"
expect_row 2 "Input new name or Return    $(repeat 26 ':')"
expect_row 3 "$COLONS"
expect_row 5 "$COLONS"
expect_row 6 ""
e2e_expect_colours 1 1 "30 47 0"
e2e_expect_colours 5 54 "30 47 0"
e2e_answer ""
e2e_wait_for "Input name of SORT file"
expect_row 3 "Name of SORT  file assumed: C:RAMLIST.TEM$(repeat 13 ':')"
expect_row 4 "Input name of SORT file     $(repeat 26 ':')"
e2e_answer "list.tem"
e2e_wait_for "Work file must not be the input file"
expect_row 5 "Work file must not be the input file$(repeat 18 ':')"
e2e_answer ""
e2e_wait_for "(Y/N) ?"
expect_row 7 "Do you want to list output on line printer     (Y/N) ? "
e2e_answer "Y"
e2e_wait_for "Input new value for lines per page"
expect_row 8 "Line print is now set at the following lines per page  60 "
expect_row 9 "Input new value for lines per page or  RETURN        ? "
e2e_answer "0"
e2e_answer "66"
e2e_wait_for "disk combinations"
e2e_answer "N"
e2e_answer "N"
e2e_answer "N"
e2e_wait_for "sort data by records"
expect_row 9 "Input new value for lines per page or  RETURN        ? 0"
expect_row 10 "Input new value for lines per page or  RETURN        ? 66"
expect_row 11 "Do you want to check for disk combinations     (Y/N) ? N"
expect_row 12 "Do you want to check for duplicate records     (Y/N) ? N"
expect_row 13 "Do you want to list all records of all disks   (Y/N) ? N"
expect_row 14 "Do you want to sort data by records or fields  (Y/N) ? "
e2e_expect_colours 11 1 "97 40 0"
[ -e "$E2E_DIR/RAMLIST.TEM" ] || e2e_fail "the work file was not created before the questions"

# The last answer and a key typed ahead of the reader, sent as one write.
e2e_type $'N\rx'
e2e_wait_for "||        HALT        ||"
e2e_expect_at 5 18 "$(repeat 58 '*')"
e2e_expect_at 6 18 "$(repeat 16 '*') ======================== $(repeat 16 '*')"
e2e_expect_at 7 34 " ||        HALT        || "
e2e_expect_at 11 18 "** G = next step      R = last step       C = continue  **"
e2e_expect_at 14 18 "** Hit any other key = stop                             **"
e2e_expect_at 16 20 " Input  ? "
e2e_expect_at 17 18 "$(repeat 58 '*')"
e2e_expect_colours 5 18 "34 43 0"
e2e_expect_colours 7 40 "97 40 0"
e2e_answer "C"
status="$(e2e_wait_exit 20)"
[ "$status" = 0 ] || e2e_fail "KATUVC ended with status $status"
size="$(stat -c %s "$E2E_DIR/RAMLIST.TEM")"
[ "$size" = $((7 * 42 + 1)) ] || e2e_fail "work file of $size bytes, expected $((7 * 42 + 1))"
head -c 42 "$E2E_DIR/RAMLIST.TEM" | cmp -s - <(printf '%-40s\r\n' "Disk #  1 Volume e A is UTILITIES") ||
  e2e_fail "first work file record is not the disk header"
e2e_stty_restored
e2e_stop

# --- KATUVB: the option dialogue and a stop in the halt menu ---------------------------------
rm -f "$E2E_DIR/RAMLIST.TEM"
start katuvb 0
e2e_wait_for "Hit Return  to start"
e2e_expect_at 4 8 "$(printf '%-58s' '                        KATUVB')"
e2e_answer ""
e2e_wait_for "Input new name or RETURN"
expect_row 1 ""
expect_row 2 "   $DIAMONDS"
expect_row 3 "   ♦♦♦♦♦Name of input file assumed: LIST.TEM♦♦♦♦♦"
expect_row 4 "   ♦♦♦♦♦Input new name or RETURN    ♦♦♦♦♦♦♦♦♦♦♦♦♦"
expect_row 5 "   $DIAMONDS"
e2e_expect_colours 2 4 "30 47 0"
e2e_expect_colours 5 49 "30 47 0"
e2e_answer ""
e2e_wait_for "(Y/N) ?"
expect_row 6 "Do you want to list output on line printer     (Y/N) ? "
e2e_answer "y"
e2e_wait_for "disk combinations"
expect_row 7 "Do you want to check for disk combinations     (Y/N) ? "
e2e_answer "N"
e2e_answer "N"
e2e_answer "N"
e2e_wait_for "sort data by records"
expect_row 10 "Do you want to sort data by records or fields  (Y/N) ? "
e2e_type $'N\rx'
e2e_wait_for "||        HALT        ||"
e2e_expect_at 16 20 " Input  ? "
e2e_answer "Q"
status="$(e2e_wait_exit 10)"
[ "$status" = 0 ] || e2e_fail "KATUVB ended with status $status"
[ ! -e "$E2E_DIR/RAMLIST.TEM" ] || e2e_fail "KATUVB made a work file"
e2e_stty_restored
e2e_stop
e2e_pass
