#!/usr/bin/env bash
# Input files of no expected kind, read by the real programs in tmux: 100 MB without a single
# line end (KATUVC stops at its capacity and asks whether to go on; TOLIX stops at its line
# limit), seeded binary garbage (KATUVB and TOLIX end through their own ways), and a file
# that vanishes between the dialogue and the read: deleted after its name is typed but before
# Return ("File not found", status 1), or after the open (TOLIX reads what it opened; KATUVC,
# which opens the listing again when reading starts, reads it or reports it not found).
# No run may crash or hang; the terminal is as it was after each. The times of the 100 MB
# runs are printed, not checked.
# Usage: bash tests/e2e/faults_input_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: faults_input_test.sh BUILD_DIR}"
source "$(dirname "$0")/lib.sh"
e2e_init faults_input
BIN="$(cd "$BUILD" && pwd)"
for p in katuvc katuvb tolix; do [ -x "$BIN/$p" ] || e2e_fail "no program $BIN/$p"; done
command -v python3 >/dev/null || e2e_fail "python3 is needed to make the seeded garbage"

SMALL_LISTING="$E2E_DIR/small.tem"
printf '%s\r\n' "" " Volume in drive A is UTILITIES" " Directory of  A:\\" "" \
  "COMMAND  COM    23791  12-30-85  12:00p" "        1 File(s)    327680 bytes free" \
  >"$SMALL_LISTING"
SMALL_PROGRAM="$E2E_DIR/small.bas"
printf '10 PRINT "HI"\r\n20 GOTO 10\r\n30 PRINT A$(I)\r\n' >"$SMALL_PROGRAM"

# start PROGRAM: the program in the scratch folder (drive C there too).
start() {
  e2e_start env DOS_TICK_MS=0 DOS_CLOCK="1986-03-14 10:20:30" DOS_DRIVE_C="$E2E_DIR" \
    DOS_LPT1="$E2E_DIR/LPT1.PRN" "$BIN/$1"
}


# end_status [SECONDS]: waits for the end of the run, checks the terminal, prints the status.
end_status() {
  local status
  status="$(e2e_wait_exit "${1:-20}")"
  e2e_stty_restored
  echo "$status"
}

# expect_own_end STATUS WHAT: STATUS is 0, or 1 with a message of the console on the screen.
expect_own_end() {
  case "$1" in
    0) ;;
    1) e2e_capture | grep -qE "File not found|Input past end|Illegal function call|Overflow|Out of memory|Subscript out of range|Bad record number" ||
      e2e_fail "$2: status 1 without a message" ;;
    *) e2e_fail "$2: exit status $1" ;;
  esac
}

# hundred_mb BLOCK FILE: BLOCK repeated to 100 MB, no line end anywhere.
hundred_mb() {
  yes "$1" | tr -d '\n' | head -c $((100 * 1024 * 1024)) >"$2"
}

# garbage SEED FILE: 1 MB of seeded random bytes, a CR LF about every 40 bytes and now and
# then a volume line or a summary line.
garbage() {
  python3 - "$1" "$2" <<'EOF'
import random, sys
rnd = random.Random(int(sys.argv[1]))
out = bytearray()
while len(out) < 1 << 20:
    r = rnd.randrange(1000)
    if r < 25: out += b"\r\n"
    elif r < 27: out += b" Volume in drive A is "
    elif r < 30: out += b"%d File(s) %d bytes free" % (rnd.randrange(1000), rnd.randrange(1 << 32))
    else: out.append(rnd.randrange(256))
open(sys.argv[2], "wb").write(out)
EOF
}

# --- KATUVC: 100 MB without line ends, one disk every four items -----------------------------
hundred_mb " Volume in drive A is BIG   COMMAND  COM    23791  12-30-85  12:00p     2 File(s)  327680 bytes free   " \
  "$E2E_DIR/LIST.TEM"
t0=$(date +%s%N)
start katuvc
e2e_ask "Hit Return  to start" ""
e2e_ask "Input new name or Return" ""
e2e_ask "Input name of SORT file" ""
e2e_analyser_all_no
# the capacity message stands above the question; the answer moves on to the summary, which
# clears it, so it is read before the answer
e2e_wait_for "More core required than 64K. Use KATUVC with RAM DISK" 60
e2e_ask "Do you want to continue (Y/N) ?" "Y"
status="$(end_status 60)"
[ "$status" = 0 ] || e2e_fail "KATUVC on 100 MB: exit status $status"
echo "KATUVC on 100 MB without line ends: $((($(date +%s%N) - t0) / 1000000)) ms"
size="$(stat -c %s "$E2E_DIR/RAMLIST.TEM")"
[ "$size" = $((3299 * 42 + 1)) ] || e2e_fail "KATUVC on 100 MB: work file of $size bytes"
e2e_stop
rm -f "$E2E_DIR/LIST.TEM" "$E2E_DIR/RAMLIST.TEM"

# --- TOLIX: 100 MB of letters without line ends ----------------------------------------------
hundred_mb "AAAAAAAAAAAAAAAA" "$E2E_DIR/PROG.BAS"
t0=$(date +%s%N)
start tolix
e2e_ask "Hit Return  to start" ""
e2e_ask "Change constants (Y/N)?" ""
e2e_ask "INPUT FILE NAME" "PROG.BAS"
e2e_ask "RETURN OR NEW NAME" ""
status="$(end_status 60)"
[ "$status" = 0 ] || e2e_fail "TOLIX on 100 MB: exit status $status"
echo "TOLIX on 100 MB without line ends: $((($(date +%s%N) - t0) / 1000000)) ms"
[ "$(tail -c 1 "$E2E_DIR/PROG.XRF" | od -An -tu1 | tr -d ' ')" = 26 ] ||
  e2e_fail "TOLIX on 100 MB: the report does not end with the byte 26"
e2e_stop
rm -f "$E2E_DIR/PROG.BAS" "$E2E_DIR/PROG.XRF"

# --- KATUVB and TOLIX on seeded garbage --------------------------------------------------------
for seed in 1 2; do
  garbage "$seed" "$E2E_DIR/LIST.TEM"
  start katuvb
  e2e_ask "Hit Return  to start" ""
  e2e_ask "Input new name or RETURN" ""
  e2e_ask "line printer" "N"
  e2e_ask "disk combinations" "Y"
  e2e_ask "duplicate records" "Y"
  e2e_ask "list all records" "Y"
  e2e_ask "sort data by records" "N"
  e2e_ask_unless_ended "Do you want to continue (Y/N) ?" "Y"
  expect_own_end "$(end_status 90)" "KATUVB on garbage, seed $seed"
  e2e_stop

  garbage "$seed" "$E2E_DIR/PROG.BAS"
  start tolix
  e2e_ask "Hit Return  to start" ""
  e2e_ask "Change constants (Y/N)?" ""
  e2e_ask "INPUT FILE NAME" "PROG.BAS"
  e2e_ask "RETURN OR NEW NAME" ""
  # a full reference table opens the halt menu: G goes on to the sort
  e2e_ask_unless_ended "G = Go to SORT" "G"
  expect_own_end "$(end_status 90)" "TOLIX on garbage, seed $seed"
  e2e_stop
done
rm -f "$E2E_DIR/LIST.TEM" "$E2E_DIR/PROG.BAS" "$E2E_DIR/PROG.XRF"

# --- a listing that vanishes -------------------------------------------------------------------
# deleted after its name is typed, before Return
cp "$SMALL_LISTING" "$E2E_DIR/LIST.TEM"
start katuvc
e2e_ask "Hit Return  to start" ""
e2e_wait_for "Input new name or Return"
e2e_type "LIST.TEM"
e2e_wait_for "Return    LIST.TEM"
rm "$E2E_DIR/LIST.TEM"
e2e_keys Enter
e2e_ask "Input name of SORT file" ""
e2e_wait_for "File not found"
status="$(end_status)"
[ "$status" = 1 ] || e2e_fail "KATUVC, listing deleted before the open: exit status $status"
e2e_stop

# deleted after the open, at the printer question
cp "$SMALL_LISTING" "$E2E_DIR/LIST.TEM"
start katuvc
e2e_ask "Hit Return  to start" ""
e2e_ask "Input new name or Return" ""
e2e_ask "Input name of SORT file" ""
e2e_wait_for "line printer"
rm "$E2E_DIR/LIST.TEM"
e2e_analyser_all_no
status="$(end_status)"
case "$status" in
  0) e2e_capture | grep -qF "327680" || e2e_fail "KATUVC, listing deleted after the open: no summary" ;;
  1) e2e_capture | grep -qF "File not found" || e2e_fail "KATUVC, listing deleted after the open: no message" ;;
  *) e2e_fail "KATUVC, listing deleted after the open: exit status $status" ;;
esac
e2e_stop

# --- a source that vanishes --------------------------------------------------------------------
# tolix_run NAME_TYPED DELETE_WHEN: a run on PROG.BAS; DELETE_WHEN is "typed" (after the input
# name is typed, before Return), "opened" (at the output name question) or "never".
tolix_run() {
  cp "$SMALL_PROGRAM" "$E2E_DIR/PROG.BAS"
  rm -f "$E2E_DIR/PROG.XRF"
  start tolix
  e2e_ask "Hit Return  to start" ""
  e2e_ask "Change constants (Y/N)?" ""
  e2e_wait_for "INPUT FILE NAME"
  e2e_type "PROG.BAS"
  e2e_wait_for ":PROG.BAS"
  [ "$1" = typed ] && rm "$E2E_DIR/PROG.BAS"
  e2e_keys Enter
  [ "$1" = typed ] && return 0
  e2e_wait_for "RETURN OR NEW NAME"
  [ "$1" = opened ] && rm "$E2E_DIR/PROG.BAS"
  e2e_keys Enter
}
tolix_run never
status="$(end_status)"
[ "$status" = 0 ] || e2e_fail "TOLIX on the small program: exit status $status"
mv "$E2E_DIR/PROG.XRF" "$E2E_DIR/expected.xrf"
e2e_stop

tolix_run opened
status="$(end_status)"
[ "$status" = 0 ] || e2e_fail "TOLIX, source deleted after the open: exit status $status"
cmp -s "$E2E_DIR/PROG.XRF" "$E2E_DIR/expected.xrf" ||
  e2e_fail "TOLIX, source deleted after the open: the report differs from the one kept"
e2e_stop

tolix_run typed
e2e_wait_for "File not found"
status="$(end_status)"
[ "$status" = 1 ] || e2e_fail "TOLIX, source deleted before the open: exit status $status"
[ -e "$E2E_DIR/PROG.XRF" ] && e2e_fail "TOLIX, source deleted before the open: a report was made"
e2e_stop

e2e_pass
