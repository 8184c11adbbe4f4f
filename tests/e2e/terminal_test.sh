#!/usr/bin/env bash
# The programs from scripts and on the terminal a user has:
# - KATUVC, KATUVB and TOLIX run wholly from a pipe (every step, the printer to a file) give
#   the printer file and the report byte for byte as the same runs typed in tmux; HUEPICK
#   from a pipe ends with status 0;
# - every failure that ends a run is also told on standard error, naming the file, the host
#   path and the drive setting; a printer command's output never reaches the terminal;
# - TERM=dumb is refused on a terminal, an unknown TERM gives one warning, an 8-colour TERM
#   shows bright colours as bold, an ISO-8859-1 locale gets its own bytes;
# - Ctrl+C in the middle of an introduction pause ends the run at once and stops the shell
#   loop that ran it; ESCDELAY sets the Esc timeout;
# - with the keyboard a terminal and standard output a pipe (`katuvc | tee run.log`) the
#   screen is drawn on the terminal as usual (typed keys echoed, colours, a resize redrawn)
#   and the last screen's text goes to standard output at the end.
# Usage: bash tests/e2e/terminal_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: terminal_test.sh BUILD_DIR}"
source "$(dirname "$0")/lib.sh"
e2e_init terminal
BIN="$(cd "$BUILD" && pwd)"
SOURCE="$(cd "$(dirname "$0")/../.." && pwd)"
for p in katuvc katuvb tolix huepick; do [ -x "$BIN/$p" ] || e2e_fail "no program $BIN/$p"; done
cp "$SOURCE/examples/LIST.TEM" "$E2E_DIR/LIST.TEM"
for ((i = 1; i <= 60; i++)); do
  printf '%d PRINT A$(%d);"X":GOTO %d\r\n' $((i * 10)) "$i" $((i * 10 + 10))
done >"$E2E_DIR/PROG.BAS"
export DOS_TICK_MS=0 DOS_CLOCK="1986-03-14 10:20:30" DOS_DRIVE_C="$E2E_DIR"


# --- whole runs from a pipe against the same runs typed ------------------------------------------
# The answers of each program, one per line: the introduction, the file names, the printer and
# its page length, the four steps, a full sort.
answers_katuvc=("" "" "" "Y" "" "Y" "Y" "Y" "Y" "")
answers_katuvb=("" "" "Y" "" "Y" "Y" "Y" "Y" "")
answers_tolix=("" "" "PROG.BAS" "")
prompts_katuvc=("Hit Return  to start" "Input new name or Return" "Input name of SORT file"
  "line printer" "lines per page" "disk combinations" "duplicate records" "list all records"
  "sort data by records" "Field #1 starts in column")
prompts_katuvb=("Hit Return  to start" "Input new name or RETURN" "line printer" "lines per page"
  "disk combinations" "duplicate records" "list all records" "sort data by records"
  "Field #1 starts in column")
prompts_tolix=("Hit Return  to start" "Change constants (Y/N)?" "INPUT FILE NAME" "RETURN OR NEW NAME")
for p in katuvc katuvb tolix; do
  declare -n answers="answers_$p" prompts="prompts_$p"
  rm -f "$E2E_DIR"/*.PRN "$E2E_DIR/PROG.XRF"
  (cd "$E2E_DIR" && printf '%s\r' "${answers[@]}" |
    DOS_LPT1="$E2E_DIR/piped.PRN" "$BIN/$p" >"$E2E_DIR/piped.out" 2>"$E2E_DIR/piped.err")
  status=$?
  [ "$status" = 0 ] || e2e_fail "$p from a pipe: status $status: $(cat "$E2E_DIR/piped.err")"
  [ -f "$E2E_DIR/PROG.XRF" ] && mv "$E2E_DIR/PROG.XRF" "$E2E_DIR/piped.XRF"
  e2e_start env DOS_LPT1="$E2E_DIR/typed.PRN" "$BIN/$p"
  for ((i = 0; i < ${#answers[@]}; i++)); do e2e_ask "${prompts[i]}" "${answers[i]}"; done
  status="$(e2e_wait_exit 30)"
  [ "$status" = 0 ] || e2e_fail "$p typed: status $status"
  e2e_stop
  if [ "$p" = tolix ]; then
    cmp -s "$E2E_DIR/PROG.XRF" "$E2E_DIR/piped.XRF" || e2e_fail "tolix: the piped report differs"
  else
    [ -s "$E2E_DIR/typed.PRN" ] || e2e_fail "$p: no printer file"
    cmp -s "$E2E_DIR/typed.PRN" "$E2E_DIR/piped.PRN" || e2e_fail "$p: the piped printout differs"
  fi
  unset -n answers prompts
done
printf 'nNY' | "$BIN/huepick" >/dev/null 2>&1 || e2e_fail "huepick from a pipe: status $?"

# --- failures on standard error -----------------------------------------------------------------
# stderr_of PROGRAM ENV ANSWERS...: runs PROGRAM from a pipe; prints its standard error.
stderr_of() {
  local p="$1" env="$2"
  shift 2
  (cd "$E2E_DIR" && printf '%s\r' "$@" | env $env "$BIN/$p" >/dev/null 2>"$E2E_DIR/err")
  cat "$E2E_DIR/err"
}
expect_stderr() {
  [ "$1" = "$2" ] || e2e_fail "standard error: expected '$2', found '$1'"
}
expect_stderr "$(stderr_of katuvb "" "" "NOSUCH.TEM")" \
  "katuvb: File not found: NOSUCH.TEM (looked for $E2E_DIR/NOSUCH.TEM)"
expect_stderr "$(stderr_of katuvc DOS_DRIVE_C=/nonexistent "" "" "")" \
  "katuvc: Path not found: C:RAMLIST.TEM (looked for /nonexistent/RAMLIST.TEM; DOS_DRIVE_C=/nonexistent): No such file or directory"
expect_stderr "$(stderr_of katuvb DOS_LPT1=/nonexistent/lpt "" "" "Y" "" "N" "N" "N" "N")" \
  "katuvb: Device Unavailable: printer file DOS_LPT1=/nonexistent/lpt: No such file or directory"
got="$(stderr_of katuvb DOS_LPT1='|nosuchprinter' "" "" "Y" "" "N" "N" "N" "N")"
grep -q "^katuvb: Device I/O Error" <<<"$got" || e2e_fail "missing printer command: $got"
grep -q "printer command 'nosuchprinter' could not be started (not found)" <<<"$got" ||
  e2e_fail "missing printer command not named: $got"

# A printer command that writes to both outputs and fails: nothing reaches the terminal.
e2e_start bash -c 'env DOS_LPT1="|echo OUT-TEXT; echo ERR-TEXT >&2; exit 3" "$0" 2>"$1"' \
  "$BIN/katuvb" "$E2E_DIR/err"
for a in "Hit Return  to start:" "Input new name or RETURN:" "line printer:Y" "lines per page:" \
  "disk combinations:N" "duplicate records:N" "list all records:N" "sort data by records:N"; do
  e2e_ask "${a%%:*}" "${a#*:}"
done
status="$(e2e_wait_exit 10)"
[ "$status" = 1 ] || e2e_fail "failing printer command: status $status"
e2e_capture | grep -q "TEXT" && e2e_fail "the printer command's output reached the terminal"
grep -q "printer command .* exited with status 3" "$E2E_DIR/err" || e2e_fail "no exit status: $(cat "$E2E_DIR/err")"
grep -q "OUT-TEXT" "$E2E_DIR/err" && grep -q "ERR-TEXT" "$E2E_DIR/err" ||
  e2e_fail "the command's output is not on standard error: $(cat "$E2E_DIR/err")"
e2e_stop

# --- the terminal a user has --------------------------------------------------------------------
e2e_start bash -c 'TERM=dumb "$0" 2>"$1"' "$BIN/katuvc" "$E2E_DIR/err"
[ "$(e2e_wait_exit 5)" = 1 ] || e2e_fail "TERM=dumb: not refused"
grep -q "TERM=dumb" "$E2E_DIR/err" || e2e_fail "TERM=dumb: no message"
e2e_stop
(cd "$E2E_DIR" && printf '\r\rNOSUCH\r' | TERM=dumb "$BIN/katuvb" >/dev/null 2>&1)
[ $? = 1 ] || e2e_fail "TERM=dumb with output to a file does not run"

e2e_start bash -c 'TERM=no-such-terminal "$0" 2>"$1"' "$BIN/katuvc" "$E2E_DIR/err"
e2e_wait_for "Hit Return  to start"
[ "$(grep -c warning "$E2E_DIR/err")" = 1 ] || e2e_fail "unknown TERM: $(cat "$E2E_DIR/err")"
e2e_keys C-c
e2e_wait_exit 5 >/dev/null
e2e_stop

# a TERM that carries control sequences is named in the warning with every control escaped
e2e_start bash -c 'TERM=$'"'"'\e[2J\e]0;pwn\a'"'"' "$0" 2>"$1"' "$BIN/katuvc" "$E2E_DIR/err"
e2e_wait_for "Hit Return  to start"
e2e_keys C-c
e2e_wait_exit 5 >/dev/null
e2e_stop
grep -qF 'katuvc: warning: TERM=\x1b[2J\x1b]0;pwn\x07 is not in the terminfo database' "$E2E_DIR/err" ||
  e2e_fail "hostile TERM: $(cat -A "$E2E_DIR/err")"
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$E2E_DIR/err" &&
  e2e_fail "hostile TERM: a control byte reached standard error: $(cat -A "$E2E_DIR/err")"

if infocmp xterm 2>/dev/null | grep -q 'colors#8'; then
  e2e_start env TERM=xterm "$BIN/katuvc"
  e2e_wait_for "Hit Return  to start"
  e2e_capture_e | grep -qE $'\e\\[[0-9;]*9[0-7]m' && e2e_fail "8 colours: a bright colour sent"
  e2e_capture_e | grep -q $'\e\\[1m' || e2e_capture_e | grep -qE $'\e\\[[0-9;]*1[;m]' ||
    e2e_fail "8 colours: bright white not shown as bold"
  e2e_keys C-c
  e2e_wait_exit 5 >/dev/null
  e2e_stop
fi

if [ -f /usr/share/i18n/charmaps/ISO-8859-1.gz ] && [ -f /usr/share/i18n/locales/en_US ]; then
  mkdir -p "$E2E_DIR/loc"
  localedef -i en_US -f ISO-8859-1 "$E2E_DIR/loc/en_US.ISO-8859-1" 2>/dev/null
  printf '\r\n Volume in drive A is CAF\x82\r\n Directory of  A:\\\r\n\r\nA        TXT       10  12-30-85  12:00p\r\n        1 File(s)    1000 bytes free\r\n' \
    >"$E2E_DIR/LATIN.TEM"
  (cd "$E2E_DIR" && printf '\rLATIN.TEM\rN\rN\rN\rY\rN\r' |
    LOCPATH="$E2E_DIR/loc" LC_ALL=en_US.ISO-8859-1 "$BIN/katuvb" >"$E2E_DIR/latin.out" 2>&1)
  grep -q $'CAF\xe9' "$E2E_DIR/latin.out" || e2e_fail "ISO-8859-1: e acute not sent as its byte"
  grep -q $'\xc3' "$E2E_DIR/latin.out" && e2e_fail "ISO-8859-1: UTF-8 sent"
fi

# --- a run that ends while the window is too small shows its last screen after the restore -------
e2e_start bash -c '"$0" 2>"$1"' "$BIN/katuvb" "$E2E_DIR/err"
e2e_ask "Hit Return  to start" ""
e2e_wait_for "Input new name or RETURN"
e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
e2e_wait_for "Please make the window at least 80 x 25."
e2e_type "NOSUCH.TEM"
e2e_keys Enter
[ "$(e2e_wait_exit 5)" = 1 ] || e2e_fail "the run in a small window did not fail"
e2e_wait_for "File not found"
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_stop

# --- Ctrl+C at once, and the calling loop stops -------------------------------------------------
e2e_start env DOS_TICK_MS=200 bash -c 'for f in a b; do "$0"; echo NEXT-RUN; done' "$BIN/katuvc"
e2e_wait_for "Page: 1"
sleep 0.3
t0=$(date +%s%N)
e2e_keys C-c
status="$(e2e_wait_exit 5)"
elapsed=$((($(date +%s%N) - t0) / 1000000))
((elapsed < 1000)) || e2e_fail "Ctrl+C in a pause took $elapsed ms"
[ "$status" = 130 ] || e2e_fail "Ctrl+C in a pause: status $status"
e2e_capture | grep -q NEXT-RUN && e2e_fail "the shell loop went on after Ctrl+C"
e2e_stty_restored
e2e_stop

# --- ESCDELAY ------------------------------------------------------------------------------------
e2e_start env ESCDELAY=1500 "$BIN/katuvc"
e2e_ask "Hit Return  to start" ""
e2e_wait_for "Input new name or Return"
e2e_type "ABC"
e2e_keys Escape
sleep 0.5
e2e_capture | grep -q "Input new name or Return    ABC" || e2e_fail "ESCDELAY: Esc taken before its delay"
sleep 1.5
e2e_capture | grep -q "Input new name or Return    ABC" && e2e_fail "ESCDELAY: Esc never taken"
e2e_keys C-c
e2e_wait_exit 5 >/dev/null
e2e_stop

# --- standard output a pipe, the keyboard a terminal ---------------------------------------------
e2e_start bash -c 'set -o pipefail; "$0" | cat >"$1"' "$BIN/katuvc" "$E2E_DIR/piped-screen.txt"
e2e_ask "Hit Return  to start" ""
e2e_wait_for "Input new name or Return"
e2e_type "NOSUCH.TEM"
e2e_wait_for "Input new name or Return    NOSUCH.TEM"
# the screen has its colours (the text colour behind the question),
# not the terminal's defaults
[ "$(e2e_colours_at 1 1)" != "39 49 0" ] || e2e_fail "piped output: the screen has no colours"
e2e_tmux resize-window -t "$E2E_SESSION" -x 90 -y 27
sleep 0.3
e2e_capture | grep -q "Input new name or Return    NOSUCH.TEM" ||
  e2e_fail "piped output: the screen was not redrawn after a resize"
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_keys Enter
e2e_ask "Input name of SORT file" ""
status="$(e2e_wait_exit 10)"
[ "$status" = 1 ] || e2e_fail "piped output: a missing listing ended with status $status"
e2e_stty_restored
e2e_stop
grep -q "File not found" "$E2E_DIR/piped-screen.txt" ||
  e2e_fail "piped output: the last screen is not on standard output: $(cat "$E2E_DIR/piped-screen.txt")"
grep -q "^Input new name or Return    NOSUCH.TEM" "$E2E_DIR/piped-screen.txt" ||
  e2e_fail "piped output: the answer typed is not in the last screen on standard output"
grep -q $'\e' "$E2E_DIR/piped-screen.txt" && e2e_fail "piped output: escape sequences on standard output"

e2e_pass
