#!/usr/bin/env bash
# Every signal whose default action ends a program leaves the terminal as it was, the program
# ending by that signal (status 128 + n); a signal ignored at start stays ignored. Then the
# faults that come in ordinary use: a file size limit (ulimit -f), standard output a pipe
# that closes (| true), standard input closed (<&-), a printer command that stops reading
# (Ctrl+C still ends the run at once; a time limit fails it), and TOLIX killed in the middle
# of a run with its old report left as it was and no temporary file behind.
# Usage: bash tests/e2e/faults_signals_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: faults_signals_test.sh BUILD_DIR}"
source "$(dirname "$0")/lib.sh"
e2e_init faults_signals
BIN="$(cd "$BUILD" && pwd)"
for p in katuvc tolix; do [ -x "$BIN/$p" ] || e2e_fail "no program $BIN/$p"; done

# A listing of n disks of ten files each (about 12 records a disk).
listing() {
  local d f
  for ((d = 1; d <= $1; d++)); do
    printf '\r\n Volume in drive A is DISK%d\r\n Directory of  A:\\\r\n\r\n' "$d"
    for ((f = 1; f <= 10; f++)); do
      printf 'F%03d%04d TXT    %5d  12-30-85  12:00p\r\n' "$d" "$f" $((d * f))
    done
    printf '       10 File(s)    300000 bytes free\r\n'
  done
}

# start PROGRAM [ENV...]: the program in the scratch folder (drive C there too), no core file.
start() {
  local program="$1"
  shift
  e2e_start bash -c 'ulimit -c 0; exec "$@"' run env DOS_TICK_MS=0 \
    DOS_CLOCK="1986-03-14 10:20:30" DOS_DRIVE_C="$E2E_DIR" DOS_LPT1="$E2E_DIR/LPT1.PRN" "$@" \
    "$BIN/$program"
}



listing 3 >"$E2E_DIR/LIST.TEM"

# --- every terminating signal -------------------------------------------------------------------
for sig in HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 PIPE ALRM TERM STKFLT XCPU XFSZ \
  VTALRM PROF IO PWR SYS RTMIN RTMAX; do
  start katuvc
  e2e_wait_for "Hit Return  to start"
  n="$(kill -l "$sig")"
  kill -s "$sig" "$(e2e_program_pid katuvc)"
  e2e_expect_end $((128 + n)) "SIG$sig"
done

# --- a signal ignored at start stays ignored (nohup) --------------------------------------------
e2e_start bash -c 'trap "" HUP; exec env DOS_TICK_MS=0 "$0"' "$BIN/katuvc"
e2e_wait_for "Hit Return  to start"
pid="$(e2e_program_pid katuvc)"
kill -HUP "$pid"
sleep 0.3
e2e_running || e2e_fail "SIGHUP ignored at start ended the program"
kill -TERM "$pid"
e2e_expect_end 143 "SIGTERM after an ignored SIGHUP"

# --- a file size limit while the work file is written --------------------------------------------
listing 60 >"$E2E_DIR/LIST.TEM"
e2e_start bash -c 'ulimit -c 0; ulimit -f 20; exec env DOS_TICK_MS=0 DOS_DRIVE_C="$1" "$0"' \
  "$BIN/katuvc" "$E2E_DIR"
e2e_ask "Hit Return  to start" ""
e2e_ask "Input new name or Return" ""
e2e_ask "Input name of SORT file" ""
for q in "line printer" "disk combinations" "duplicate records" "list all records" \
  "sort data by records"; do
  e2e_ask "$q" "N"
done
e2e_expect_end 153 "ulimit -f 20"

# --- standard output a pipe that closes ---------------------------------------------------------
e2e_start bash -c 'env DOS_TICK_MS=0 "$0" | true; exit "${PIPESTATUS[0]}"' "$BIN/katuvc"
sleep 0.5
e2e_keys Enter
sleep 0.2
e2e_type "NOSUCH.TEM"
e2e_keys Enter Enter
e2e_expect_end 141 "katuvc | true"

# --- standard input closed ----------------------------------------------------------------------
e2e_start bash -c 'exec env DOS_TICK_MS=0 "$0" <&- 2>"$1"' "$BIN/katuvc" "$E2E_DIR/stderr"
e2e_wait_for "Input past end"
e2e_expect_end 1 "katuvc <&-"
grep -q "katuvc: Input past end" "$E2E_DIR/stderr" || e2e_fail "no message on standard error"

# --- a printer command that stops reading -------------------------------------------------------
listing 250 >"$E2E_DIR/LIST.TEM"
printer_run() {
  start katuvc "$@"
  e2e_ask "Hit Return  to start" ""
  e2e_ask "Input new name or Return" ""
  e2e_ask "Input name of SORT file" ""
  e2e_ask "line printer" "Y"
  e2e_ask "lines per page" ""
  for q in "disk combinations" "duplicate records" "list all records"; do e2e_ask "$q" "Y"; done
  e2e_ask "sort data by records" "N"
}
printer_run DOS_LPT1='|sleep 20'
sleep 1.5
e2e_running || e2e_fail "the run ended before the printer command filled its pipe"
t0=$(date +%s%N)
e2e_keys C-c
e2e_expect_end 130 "Ctrl+C while the printer command does not read" 5
elapsed=$((($(date +%s%N) - t0) / 1000000))
((elapsed < 3000)) || e2e_fail "Ctrl+C took $elapsed ms to end the run"

printer_run DOS_LPT1='|sleep 20' DOS_LPT1_TIMEOUT=2
e2e_wait_for "Device I/O Error" 15
e2e_expect_end 1 "a printer command that stops reading past the time limit"

# --- TOLIX killed in the middle of its run -----------------------------------------------------
for ((i = 1; i <= 20000; i++)); do printf '%d LET A%d = B%d + %d\r\n' $((i * 10)) $((i % 300)) $((i % 200)) "$i"; done \
  >"$E2E_DIR/PROG.BAS"
for sig in TERM HUP; do
  printf 'the old report\r\n' >"$E2E_DIR/PROG.XRF"
  start tolix
  e2e_ask "Hit Return  to start" ""
  e2e_ask "Change constants (Y/N)?" ""
  e2e_ask "INPUT FILE NAME" "PROG.BAS"
  e2e_ask "RETURN OR NEW NAME" ""
  e2e_type "x"
  e2e_wait_for "HALT"
  kill -s "$sig" "$(e2e_program_pid tolix)"
  e2e_expect_end $((128 + $(kill -l "$sig"))) "TOLIX killed by SIG$sig"
  [ "$(cat "$E2E_DIR/PROG.XRF")" = $'the old report\r' ] || e2e_fail "SIG$sig: the old report changed"
  leftover="$(ls -A "$E2E_DIR" | grep -F '.PROG.XRF.' || true)"
  [ -z "$leftover" ] || e2e_fail "SIG$sig left the temporary file $leftover"
done

e2e_pass
