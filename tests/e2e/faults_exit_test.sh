#!/usr/bin/env bash
# Every way out of a program leaves the terminal as it was (stty -g read on the pane's tty by
# the pane's shell before and after the run, and cooked mode): KATUVC's normal end and its
# failure on a missing listing, Ctrl+C (TOLIX at a prompt and in its halt menu, its report
# then dropped; KATUVB in the introduction), SIGTERM, SIGHUP and SIGSEGV sent
# from outside with kill (at a prompt and in the middle of the introduction); and a window
# shrunk below 80 x 25 and grown back while KATUVC, TOLIX and HUEPICK run: the notice shows,
# the screen comes back as it was and the program goes on to its normal end.
# Usage: bash tests/e2e/faults_exit_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: faults_exit_test.sh BUILD_DIR}"
source "$(dirname "$0")/lib.sh"
e2e_init faults_exit
BIN="$(cd "$BUILD" && pwd)"
for p in katuvc katuvb tolix huepick; do [ -x "$BIN/$p" ] || e2e_fail "no program $BIN/$p"; done

printf '%s\r\n' "" " Volume in drive A is UTILITIES" " Directory of  A:\\" "" \
  "COMMAND  COM    23791  12-30-85  12:00p" "        1 File(s)    327680 bytes free" \
  >"$E2E_DIR/LIST.TEM"
printf '10 PRINT "HI"\r\n20 GOTO 10\r\n' >"$E2E_DIR/PROG.BAS"

# start PROGRAM [TICK_MS]: the program in the scratch folder (drive C there too), no core file.
start() {
  e2e_start bash -c 'ulimit -c 0; exec "$@"' run env DOS_TICK_MS="${2:-0}" \
    DOS_CLOCK="1986-03-14 10:20:30" DOS_DRIVE_C="$E2E_DIR" DOS_LPT1="$E2E_DIR/LPT1.PRN" \
    "$BIN/$1"
}


# expect_end STATUS WHAT: the run ends with STATUS and the terminal is as it was.
expect_end() {
  local status
  status="$(e2e_wait_exit 20)"
  [ "$status" = "$1" ] || e2e_fail "$2: exit status $status, expected $1"
  e2e_stty_restored
  e2e_stop
}

# program_pid NAME: the process id of the program under the pane's shell.
program_pid() {
  local shell pid i
  shell="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')"
  for ((i = 0; i < 100; i++)); do
    pid="$(pgrep -P "$shell" -x "$1")" && { echo "$pid"; return 0; }
    sleep 0.05
  done
  e2e_fail "no $1 process under the pane's shell $shell"
}

# katuvc_dialogue: the introduction and the option dialogue with the default names and every
# step answered N.
katuvc_dialogue() {
  e2e_ask "Hit Return  to start" ""
  e2e_ask "Input new name or Return" ""
  e2e_ask "Input name of SORT file" ""
  e2e_analyser_all_no
}

# --- normal end and failure -----------------------------------------------------------------
start katuvc
katuvc_dialogue
expect_end 0 "KATUVC normal end"

start katuvc
e2e_ask "Hit Return  to start" ""
e2e_ask "Input new name or Return" "NOSUCH.TEM"
e2e_ask "Input name of SORT file" ""
e2e_wait_for "File not found"
expect_end 1 "KATUVC on a missing listing"

# --- Ctrl+C at a prompt and in a long phase --------------------------------------------------
start tolix
e2e_ask "Hit Return  to start" ""
e2e_wait_for "Change constants (Y/N)?"
e2e_keys C-c
expect_end 130 "TOLIX Ctrl+C at a prompt"

# in the halt menu opened during the scan by a key typed ahead: the run is broken off, so the
# report it was writing is dropped (there was none before) and no temporary file stays
start tolix
e2e_ask "Hit Return  to start" ""
e2e_ask "Change constants (Y/N)?" ""
e2e_ask "INPUT FILE NAME" "PROG.BAS"
e2e_wait_for "RETURN OR NEW NAME"
e2e_type $'\rx'
e2e_wait_for "||        HALT        ||"
e2e_keys C-c
expect_end 130 "TOLIX Ctrl+C in the halt menu"
[ -e "$E2E_DIR/PROG.XRF" ] && e2e_fail "TOLIX broken off by Ctrl+C left a report"
ls -A "$E2E_DIR" | grep -qF '.PROG.XRF.' && e2e_fail "TOLIX broken off left its temporary file"

start katuvb 5
e2e_wait_for "Page: 2 "
e2e_keys C-c
expect_end 130 "KATUVB Ctrl+C in the introduction"

# --- signals from outside: at a prompt, and in the introduction ------------------------------
for sig in TERM:143 HUP:129 SEGV:139; do
  name="${sig%%:*}" status="${sig##*:}"
  start katuvc
  e2e_ask "Hit Return  to start" ""
  e2e_wait_for "Input new name or Return"
  kill -s "$name" "$(program_pid katuvc)"
  expect_end "$status" "KATUVC SIG$name at a prompt"
done
for sig in TERM:143 HUP:129 SEGV:139; do
  name="${sig%%:*}" status="${sig##*:}"
  start tolix 5
  e2e_wait_for "Page: 2 "
  kill -s "$name" "$(program_pid tolix)"
  expect_end "$status" "TOLIX SIG$name in the introduction"
done

# --- a window too small, then 80 x 25 again ---------------------------------------------------

# shrink_and_grow ROW COL TEXT: TEXT stands at ROW, COL; the window is made 60 x 20 (the
# notice shows), then 80 x 25 again (TEXT is back in its place).
shrink_and_grow() {
  e2e_wait_at "$1" "$2" "$3"
  e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
  e2e_wait_for "Please make the window at least 80 x 25."
  e2e_wait_for "It is now 60 x 20."
  e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
  e2e_wait_at "$1" "$2" "$3"
  e2e_wait_gone "Please make the window"
}

start katuvc
e2e_ask "Hit Return  to start" ""
shrink_and_grow 2 1 "Input new name or Return    "
e2e_keys Enter
e2e_ask "Input name of SORT file" ""
e2e_analyser_all_no
expect_end 0 "KATUVC after a resize"

start tolix
e2e_ask "Hit Return  to start" ""
shrink_and_grow 1 1 "Change constants (Y/N)? "
e2e_keys Enter
e2e_ask "INPUT FILE NAME" "PROG.BAS"
e2e_ask "RETURN OR NEW NAME" ""
expect_end 0 "TOLIX after a resize"
[ "$(tail -c 1 "$E2E_DIR/PROG.XRF" | od -An -tu1 | tr -d ' ')" = 26 ] ||
  e2e_fail "TOLIX's report after a resize does not end with the byte 26"

start huepick
e2e_wait_for "Next Screen"
asked="$(e2e_text_at 5 5 30)"
shrink_and_grow 5 5 "$asked"
e2e_type y
expect_end 0 "HUEPICK after a resize"

e2e_pass
