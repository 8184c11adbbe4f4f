#!/usr/bin/env bash
# Host files shared and named: a file name typed with a national character in a UTF-8 locale
# is looked for as the locale writes it (TOLIX finds é.BAS and writes é.XRF; a missing è.BAS
# is named so on standard error); two KATUVC runs on one work file: the second is refused in
# its dialogue ("Work file is in use by another run"), asked again, and runs on another work
# file while the first keeps its own; parallel katuva runs on one listing keep every disk.
# Usage: bash tests/e2e/host_files_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: host_files_test.sh BUILD_DIR}"
source "$(dirname "$0")/lib.sh"
e2e_init host_files
BIN="$(cd "$BUILD" && pwd)"
for p in katuvc tolix katuva; do [ -x "$BIN/$p" ] || e2e_fail "no program $BIN/$p"; done
CLOCK="1986-03-14 10:20:30"

# --- a typed national character -----------------------------------------------------------------
printf '10 PRINT "ETE"\r\n' >"$E2E_DIR/é.BAS"
e2e_start env DOS_TICK_MS=0 DOS_CLOCK="$CLOCK" DOS_LPT1="$E2E_DIR/LPT1.PRN" "$BIN/tolix"
e2e_ask "Hit Return  to start" ""
e2e_ask "Change constants (Y/N)?" ""
e2e_ask "INPUT FILE NAME" "é.BAS"
e2e_wait_at 2 1 "OUTPUT FILE NAME  :é.XRF"
e2e_answer ""
e2e_expect_end 0 "TOLIX on é.BAS"
# the report itself is a DOS text: the name in its header in the code page (é is 130)
cmp -s <(head -c 15 "$E2E_DIR/é.XRF") <(printf 'XREF for \202.BAS\r') ||
  e2e_fail "no report é.XRF headed by the name as typed: $(ls "$E2E_DIR")"
ls "$E2E_DIR" | LC_ALL=C grep -q $'\x82' && e2e_fail "a file named in the code page's byte was made"

e2e_start bash -c 'cd "$1" && DOS_TICK_MS=0 "$0" 2>"$1/err"' "$BIN/tolix" "$E2E_DIR"
e2e_ask "Hit Return  to start" ""
e2e_ask "Change constants (Y/N)?" ""
e2e_ask "INPUT FILE NAME" "è.BAS"
e2e_wait_for "File not found"
e2e_expect_end 1 "TOLIX on a missing è.BAS"
grep -qF "tolix: File not found: è.BAS (looked for $E2E_DIR/è.BAS)" "$E2E_DIR/err" ||
  e2e_fail "the missing name is not named as typed: $(cat -A "$E2E_DIR/err")"

# --- two KATUVC runs on one work file -------------------------------------------------------------
printf '%s\r\n' "" " Volume in drive A is UTILITIES" " Directory of  A:\\" "" \
  "COMMAND  COM    23791  12-30-85  12:00p" "        1 File(s)    327680 bytes free" \
  >"$E2E_DIR/LIST.TEM"
# the first run, scripted through a named pipe, holds C:RAMLIST.TEM while it waits for its
# printer answer
mkfifo "$E2E_DIR/answers"
(cd "$E2E_DIR" && DOS_TICK_MS=0 DOS_CLOCK="$CLOCK" DOS_DRIVE_C="$E2E_DIR" \
  DOS_LPT1="$E2E_DIR/LPT1.PRN" timeout 60 "$BIN/katuvc" <"$E2E_DIR/answers" \
  >"$E2E_DIR/first.txt" 2>&1; echo $? >"$E2E_DIR/first.status") &
exec 7>"$E2E_DIR/answers"
printf '\nLIST.TEM\nC:RAMLIST.TEM\n' >&7
for ((i = 0; i < 200; i++)); do [ -e "$E2E_DIR/RAMLIST.TEM" ] && break; sleep 0.05; done
[ -e "$E2E_DIR/RAMLIST.TEM" ] || e2e_fail "the first KATUVC run did not make its work file"
# the second, in tmux, is refused the same work file in any case and takes another
e2e_start env DOS_TICK_MS=0 DOS_CLOCK="$CLOCK" DOS_DRIVE_C="$E2E_DIR" \
  DOS_LPT1="$E2E_DIR/LPT1.PRN" "$BIN/katuvc"
e2e_ask "Hit Return  to start" ""
e2e_ask "Input new name or Return" ""
e2e_ask "Input name of SORT file" ""
e2e_wait_at 5 1 "Work file is in use by another run::::::"
e2e_expect_at 6 1 "Input name of SORT file     "
e2e_answer "c:ramlist.tem"
e2e_wait_at 7 1 "Work file is in use by another run "
e2e_ask "Input name of SORT file" "C:OTHER.TEM"
e2e_analyser_all_no
e2e_expect_end 0 "the second KATUVC run"
[ "$(stat -c %s "$E2E_DIR/OTHER.TEM")" = $((3 * 42 + 1)) ] ||
  e2e_fail "the second run's own work file is not its 3 records and the end byte"
[ "$(stat -c %s "$E2E_DIR/RAMLIST.TEM")" = 0 ] ||
  e2e_fail "the second run touched the first run's work file"
# the first run goes on to its end with its work file
printf 'N\nN\nN\nN\nN\n' >&7
exec 7>&-
wait
[ "$(cat "$E2E_DIR/first.status")" = 0 ] || e2e_fail "the first KATUVC run: $(cat "$E2E_DIR/first.txt")"
[ "$(stat -c %s "$E2E_DIR/RAMLIST.TEM")" = $((3 * 42 + 1)) ] ||
  e2e_fail "the first run's work file is not its 3 records and the end byte"

# --- parallel katuva runs on one listing -------------------------------------------------------
for ((i = 1; i <= 20; i++)); do mkdir -p "$E2E_DIR/disks/D$i"; done
rm -f "$E2E_DIR/PAR.TEM"
for ((i = 1; i <= 20; i++)); do
  "$BIN/katuva" -o "$E2E_DIR/PAR.TEM" "$E2E_DIR/disks/D$i" 2>>"$E2E_DIR/katuva.err" &
done
wait
[ "$(grep -c "Volume in drive A is D" "$E2E_DIR/PAR.TEM")" = 20 ] ||
  e2e_fail "20 parallel katuva runs kept $(grep -c "Volume in drive A is D" "$E2E_DIR/PAR.TEM") disks"
for ((i = 1; i <= 20; i++)); do
  grep -q "Volume in drive A is D$i"$'\r'"$" "$E2E_DIR/PAR.TEM" || e2e_fail "disk D$i was lost"
done
[ -z "$(ls -A "$E2E_DIR" | grep -F '.PAR.TEM.')" ] || e2e_fail "a temporary file was left"

e2e_pass
