#!/usr/bin/env bash
# TOLIX in tmux at 80 x 25: a run with the default constants on the ledger fixture (its report
# compared byte for byte), a run through the constants dialogue with a changed mark, the
# refusal of an output name that is the input file, and the halt menu opened by a key typed
# ahead at start-up and during the scan (C goes on, G sorts what was read, any other answer
# stops the run), and a program saved tokenized read as its listing, a damaged one refused.
# Usage: bash tests/e2e/tolix_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: tolix_test.sh BUILD_DIR}"
source "$(dirname "$0")/lib.sh"
e2e_init tolix
BIN="$(cd "$BUILD" && pwd)"
FIXTURES="$(cd "$(dirname "$0")/../xref/fixtures" && pwd)"
[ -x "$BIN/tolix" ] || e2e_fail "no program $BIN/tolix"
CLOCK="1986-03-14 10:20:30"


# start [TICK_MS]: TOLIX in the scratch folder with a fixed clock and instant delay ticks (or
# ticks of TICK_MS, so that the introduction waits in its key watch).
start() {
  e2e_start env DOS_TICK_MS="${1:-0}" DOS_CLOCK="$CLOCK" DOS_LPT1="$E2E_DIR/LPT1.PRN" \
    "$BIN/tolix"
}

# past_introduction: waits for the closing prompt of the introduction and answers it.
past_introduction() {
  e2e_wait_for "Hit Return  to start ?"
  e2e_answer ""
  e2e_wait_at 1 1 "Change constants (Y/N)? "
}

# expect_exit STATUS: waits for the end of the run and checks its status.
expect_exit() {
  local status
  status="$(e2e_wait_exit 20)"
  [ "$status" = "$1" ] || e2e_fail "exit status $status, expected $1"
}

# expect_file NAME EXPECTED_FILE: the file in the scratch folder equals the expected one.
expect_file() {
  cmp -s "$E2E_DIR/$1" "$2" || e2e_fail "$1 differs from $(basename "$2"): $(cmp "$E2E_DIR/$1" "$2" 2>&1)"
}

# The small program and its report records, worked out by hand: number keys first, then the
# text keys in code order, each with its line-number texts.
printf '10 PRINT A$(I);"X"\r\n20 GOTO 10\r\n30 PRINT "HI":GOTO 20\r\n' >"$E2E_DIR/SMALL.BAS"

# header NAME: the six header lines for input NAME.
header() {
  printf 'XREF for %s\r\nDate     03-14-1986\r\nTime     10:20:30\r\n         \r\n' "$1"
  printf 'Num.   String      <--------------------------- Line # ----------------------->\r\n'
  printf '____  _______      ____________________________________________________________\r\n'
}

# record P KEY REFS: one record line.
record() { printf '%4d %-8s     %-60s\r\n' "$1" "$2" "$3"; }

# small_report MARK: the report of SMALL.BAS when the array name is marked with MARK.
small_report() {
  header SMALL.BAS
  record 1 "      10" "    20"
  record 2 "      20" "    30"
  record 3 "A\$$1" "    10"
  record 4 "GOTO" "    20    30"
  record 5 "HI" "    30"
  record 6 "I" "    10"
  record 7 "PRINT" "    10    30"
  record 8 "X" "    10"
  printf '\032'
}
small_report '*' >"$E2E_DIR/small.expected"
small_report '#' >"$E2E_DIR/small_hash.expected"
{ header SMALL.BAS; printf '\032'; } >"$E2E_DIR/header.expected"

# --- 1. the defaults on the ledger fixture -------------------------------------------------
cp "$FIXTURES/PROG.BAS" "$E2E_DIR/PROG.BAS"
start
past_introduction
e2e_answer "y"
e2e_wait_at 1 1 "INPUT FILE NAME   :"
e2e_answer "PROG.BAS"
e2e_wait_at 3 1 "RETURN OR NEW NAME "
e2e_expect_at 2 1 "OUTPUT FILE NAME  :PROG.XRF "
e2e_answer ""
expect_exit 0
expect_file PROG.XRF "$FIXTURES/PROG.XRF"
e2e_stty_restored
e2e_stop

# --- 2. the constants dialogue: "(" marks with "#" -------------------------------------------
start
past_introduction
e2e_answer "Y"
e2e_wait_at 3 1 "***   NOTE All data is in ASCII   ***"
e2e_expect_at 5 1 "The lower limit on characters : 33 "
e2e_wait_at 6 1 "Return or input new value     : "
e2e_answer ""
e2e_wait_at 7 1 "The uper  limit on characters : 256 "
e2e_answer ""
e2e_wait_at 11 1 ' 1 Char. = "    Value =  34 '
e2e_expect_at 11 30 " <= Return or input new value  "
e2e_answer ""
e2e_wait_at 12 1 " 2 Char. = /    Value =  47 "
e2e_answer ""
e2e_wait_at 13 1 " 3 Char. = "
e2e_answer ""
e2e_wait_at 11 1 " 1 Value >  38  & Value <  46 "
e2e_expect_at 11 34 " <= Return or input new value  "
for i in 1 2 3 4 5; do e2e_answer ""; e2e_answer ""; done
e2e_wait_at 10 1 "These values mark a string with the 2nd (ASCII val.=chr.)if the 1st is found"
e2e_wait_at 11 1 " 1 Value =  40  mark with  42 "
e2e_answer ""
e2e_answer "35"
e2e_wait_at 11 65 "New Char. = #"
e2e_wait_at 12 1 " 2 Value =  0  mark with  0 "
e2e_answer ""
e2e_answer ""
e2e_wait_at 1 1 "INPUT FILE NAME   :"
e2e_answer "SMALL.BAS"
e2e_wait_at 3 1 "RETURN OR NEW NAME "
e2e_answer "HASH.XRF"
expect_exit 0
expect_file HASH.XRF "$E2E_DIR/small_hash.expected"
e2e_stop

# --- 3. an output name that is the input file is refused ---------------------------------------
cp "$E2E_DIR/SMALL.BAS" "$E2E_DIR/SMALL.XRF"
start
past_introduction
e2e_answer ""
e2e_wait_at 1 1 "INPUT FILE NAME   :"
e2e_answer "small.xrf"
e2e_wait_at 3 1 "RETURN OR NEW NAME "
e2e_expect_at 2 1 "OUTPUT FILE NAME  :small.XRF "
e2e_answer ""
e2e_wait_at 5 1 "RETURN OR NEW NAME "
e2e_expect_at 4 1 "THAT IS THE INPUT FILE - GIVE ANOTHER OUTPUT NAME"
e2e_answer "OUT.TXT"
expect_exit 0
cmp -s "$E2E_DIR/SMALL.XRF" "$E2E_DIR/SMALL.BAS" || e2e_fail "the input file was changed"
sed 's/^XREF for SMALL.BAS/XREF for small.xrf/' "$E2E_DIR/small.expected" >"$E2E_DIR/out.expected"
expect_file OUT.TXT "$E2E_DIR/out.expected"
e2e_stop

# --- 4. a key typed with Shift+F1 opens the halt menu at start-up; G ends with no file -------
rm -f "$E2E_DIR"/*.XRF
start 20
e2e_wait_for "Hit any key to SLOW message"
e2e_keys S-F1 x
e2e_wait_at 7 34 " ||        HALT        || "
e2e_expect_at 12 20 " C = Continue                                         "
e2e_expect_at 13 20 " G = Go to SORT data section                          "
e2e_expect_at 14 20 " Hit any other key = stop                             "
e2e_wait_at 16 20 " Input  ? "
e2e_answer "G"
expect_exit 0
ls "$E2E_DIR"/*.XRF >/dev/null 2>&1 && e2e_fail "a report file was written"
e2e_stop

# scan_halt ANSWER: a run on SMALL.BAS with a key typed right after the output name, so that
# the scanner's first poll finds it; ANSWER is typed at the halt menu.
scan_halt() {
  start
  past_introduction
  e2e_answer ""
  e2e_wait_at 1 1 "INPUT FILE NAME   :"
  e2e_answer "SMALL.BAS"
  e2e_wait_at 3 1 "RETURN OR NEW NAME "
  e2e_keys Enter x
  e2e_wait_at 7 34 " ||        HALT        || "
  e2e_wait_at 16 20 " Input  ? "
  e2e_expect_at 19 50 " HIT ANY KEY TO HALT "
  e2e_answer "$1"
  expect_exit 0
}

# --- 5. C during the scan goes on to the whole report ------------------------------------------
scan_halt C
expect_file SMALL.XRF "$E2E_DIR/small.expected"
e2e_stop

# --- 6. G before the first line sorts nothing: the header alone -----------------------------
rm -f "$E2E_DIR/SMALL.XRF"
scan_halt G
expect_file SMALL.XRF "$E2E_DIR/header.expected"
e2e_stop

# --- 7. any other answer stops: the header alone ---------------------------------------------
rm -f "$E2E_DIR/SMALL.XRF"
scan_halt S
expect_file SMALL.XRF "$E2E_DIR/header.expected"
e2e_stty_restored
e2e_stop

# --- 8. the small program saved tokenized gives its report; a damaged copy is refused ----------
# SMALL.BAS as the BASIC's plain SAVE writes it, byte by byte from the published tables: the
# mark 0xFF; per line the link (the next line's memory address), the line number, the tokens
# (PRINT 0x91, GOTO 0x89, a line number 0x0E and its word) and a byte 0; the end mark 00 00
# and the end-of-text byte.
printf '\377%b%b%b\000\000\032' \
  '\x7e\x12\x0a\x00\x91 A$(I);"X"\x00' \
  '\x88\x12\x14\x00\x89 \x0e\x0a\x00\x00' \
  '\x99\x12\x1e\x00\x91 "HI":\x89 \x0e\x14\x00\x00' >"$E2E_DIR/SMALL.TOK"
head -c 6 "$E2E_DIR/SMALL.TOK" >"$E2E_DIR/CUT.TOK"

# run_saved NAME: TOLIX on NAME with Return for the constants and the report name, its
# standard error kept in err.txt.
run_saved() {
  e2e_start bash -c 'DOS_TICK_MS=0 DOS_CLOCK="$1" DOS_LPT1="$2" "$0" 2>err.txt' \
    "$BIN/tolix" "$CLOCK" "$E2E_DIR/LPT1.PRN"
  past_introduction
  e2e_answer ""
  e2e_wait_at 1 1 "INPUT FILE NAME   :"
  e2e_answer "$1"
}

rm -f "$E2E_DIR"/*.XRF
run_saved SMALL.TOK
e2e_wait_at 3 1 "RETURN OR NEW NAME "
e2e_expect_at 2 1 "OUTPUT FILE NAME  :SMALL.XRF "
e2e_answer ""
expect_exit 0
sed 's/^XREF for SMALL.BAS/XREF for SMALL.TOK/' "$E2E_DIR/small.expected" >"$E2E_DIR/tok.expected"
expect_file SMALL.XRF "$E2E_DIR/tok.expected"
e2e_stop

reason="not a BASIC program: line 10 runs past the end of the file"
run_saved CUT.TOK
e2e_wait_for "$reason"
expect_exit 1
[ -e "$E2E_DIR/CUT.XRF" ] && e2e_fail "a report was written for a refused file"
grep -qxF "tolix: $reason: CUT.TOK" "$E2E_DIR/err.txt" ||
  e2e_fail "standard error: $(cat "$E2E_DIR/err.txt")"
e2e_stty_restored
e2e_stop

e2e_pass
