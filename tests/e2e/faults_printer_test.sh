#!/usr/bin/env bash
# The printer out of reach: DOS_LPT1 naming a file in a folder that does not exist, or a
# command that fails at once (|false). KATUVC with the printer on ends with "Device
# Unavailable" / "Device I/O Error" and status 1, without hanging, its work file closed with
# the byte 26 after its 42-byte records; TOLIX writing its report to "LPT1:" ends alike; TOLIX
# writing its report to a file never touches the printer and closes the report properly. A
# printer command that never ends (or writes without end) is stopped at the end of a scripted
# run after DOS_LPT1_TIMEOUT, with "Device I/O Error".
# Usage: bash tests/e2e/faults_printer_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: faults_printer_test.sh BUILD_DIR}"
source "$(dirname "$0")/lib.sh"
e2e_init faults_printer
BIN="$(cd "$BUILD" && pwd)"
for p in katuvc tolix; do [ -x "$BIN/$p" ] || e2e_fail "no program $BIN/$p"; done

printf '%s\r\n' "" " Volume in drive A is UTILITIES" " Directory of  A:\\" "" \
  "COMMAND  COM    23791  12-30-85  12:00p" "FORMAT   COM     9398  12-30-85  12:00p" \
  "        2 File(s)    327680 bytes free" >"$E2E_DIR/LIST.TEM"
printf '10 PRINT "HI"\r\n20 GOTO 10\r\n' >"$E2E_DIR/PROG.BAS"

# start PROGRAM PRINTER: the program in the scratch folder (drive C there too) with DOS_LPT1.
start() {
  e2e_start env DOS_TICK_MS=0 DOS_CLOCK="1986-03-14 10:20:30" DOS_DRIVE_C="$E2E_DIR" \
    DOS_LPT1="$2" "$BIN/$1"
}


# expect_end STATUS MESSAGE WHAT: MESSAGE shows (unless empty), the run ends with STATUS and
# the terminal is as it was.
expect_end() {
  local status
  [ -n "$2" ] && e2e_wait_for "$2" 20
  status="$(e2e_wait_exit 20)"
  [ "$status" = "$1" ] || e2e_fail "$3: exit status $status, expected $1"
  e2e_stty_restored
  e2e_stop
}

# last_byte FILE: the code of the last byte of FILE.
last_byte() { tail -c 1 "$1" | od -An -tu1 | tr -d ' '; }

for case in "/nonexistent/dir/lpt:Device Unavailable" "|false:Device I/O Error"; do
  target="${case%%:*}" message="${case#*:}"

  # --- KATUVC: every step with the printer on ----------------------------------------------
  rm -f "$E2E_DIR/RAMLIST.TEM"
  start katuvc "$target"
  e2e_ask "Hit Return  to start" ""
  e2e_ask "Input new name or Return" ""
  e2e_ask "Input name of SORT file" ""
  e2e_ask "line printer" "Y"
  e2e_ask "lines per page" ""
  e2e_ask "disk combinations" "Y"
  e2e_ask "duplicate records" "Y"
  e2e_ask "list all records" "Y"
  e2e_ask "sort data by records" "N"
  expect_end 1 "$message" "KATUVC, printer $target"
  size="$(stat -c %s "$E2E_DIR/RAMLIST.TEM")"
  [ "$size" = $((4 * 42 + 1)) ] || e2e_fail "KATUVC, printer $target: work file of $size bytes"
  [ "$(last_byte "$E2E_DIR/RAMLIST.TEM")" = 26 ] ||
    e2e_fail "KATUVC, printer $target: the work file does not end with the byte 26"

  # --- TOLIX: the report to "LPT1:" ----------------------------------------------------------
  start tolix "$target"
  e2e_ask "Hit Return  to start" ""
  e2e_ask "Change constants (Y/N)?" ""
  e2e_ask "INPUT FILE NAME" "PROG.BAS"
  e2e_ask "RETURN OR NEW NAME" "LPT1:"
  expect_end 1 "$message" "TOLIX, report to LPT1:, printer $target"

  # --- TOLIX: the report to a file, the printer never used ---------------------------------
  rm -f "$E2E_DIR/PROG.XRF"
  start tolix "$target"
  e2e_ask "Hit Return  to start" ""
  e2e_ask "Change constants (Y/N)?" ""
  e2e_ask "INPUT FILE NAME" "PROG.BAS"
  e2e_ask "RETURN OR NEW NAME" ""
  expect_end 0 "" "TOLIX, report to a file, printer $target"
  head -c 9 "$E2E_DIR/PROG.XRF" | grep -q "^XREF for " ||
    e2e_fail "TOLIX, printer $target: the report does not begin with its header"
  [ "$(last_byte "$E2E_DIR/PROG.XRF")" = 26 ] ||
    e2e_fail "TOLIX, printer $target: the report does not end with the byte 26"
done
[ -e /nonexistent ] && e2e_fail "a folder /nonexistent was made"

# --- a printer command that never ends, in a scripted run ---------------------------------------
# KATUVC with its answers from a here-document and the printer on: at the end the command is
# waited for within DOS_LPT1_TIMEOUT, then stopped; the run ends with "Device I/O Error".
for command in '|sleep 1000' '|exec 0<&-; sleep 1000' '|cat >/dev/null; yes FILLING'; do
  status=0
  (cd "$E2E_DIR" && DOS_TICK_MS=0 DOS_DRIVE_C="$E2E_DIR" DOS_LPT1="$command" DOS_LPT1_TIMEOUT=1 \
    timeout 30 "$BIN/katuvc" >"$E2E_DIR/screen.txt" 2>"$E2E_DIR/stderr.txt" <<'EOF'

LIST.TEM
C:RAMLIST.TEM
Y
60
N
N
N
N
EOF
  ) || status=$?
  [ "$status" = 1 ] || e2e_fail "scripted KATUVC, printer $command: exit status $status, expected 1"
  # (one that closes its input may do so before the lines reach it: the write fails first)
  grep -qF "katuvc: Device I/O Error: printer command '${command#|}'" "$E2E_DIR/stderr.txt" &&
    grep -qF "katuvc: printer command '${command#|}' was stopped: it did not finish within 1 s" \
      "$E2E_DIR/stderr.txt" ||
    e2e_fail "scripted KATUVC, printer $command: $(cat "$E2E_DIR/stderr.txt")"
done
grep -qF "more bytes of its output dropped (the first 64 KB of each stream are kept)" \
  "$E2E_DIR/stderr.txt" || e2e_fail "the endless printer command's dropped output is not said"

e2e_pass
