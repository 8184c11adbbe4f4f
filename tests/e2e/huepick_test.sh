#!/usr/bin/env bash
# HUEPICK in tmux at 80 x 25: the first screen (texts, preview box, colours, the pick rule),
# N to the second screen with the pair swapped, y to accept; the terminal back in cooked mode
# with the accepted colours left set. A second run: an extended key and Return go on, Y accepts,
# NO_COLOR does not take the colours away. Then Ctrl+C, SIGTERM and resizing the window; and
# no warning about a variable HUEPICK does not read.
# Usage: bash tests/e2e/huepick_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: huepick_test.sh BUILD_DIR}"
source "$(dirname "$0")/lib.sh"
e2e_init huepick
PROGRAM="$(cd "$BUILD" && pwd)/huepick"
[ -x "$PROGRAM" ] || e2e_fail "no program $PROGRAM"

# The ANSI codes tmux reports for CGA colour c as foreground and as background (16 colours).
ANSI_OF_CGA=(0 4 2 6 1 5 3 7)
fg_code() { if (($1 < 8)); then echo $((30 + ANSI_OF_CGA[$1])); else echo $((90 + ANSI_OF_CGA[$1 - 8])); fi; }
bg_code() { echo $((40 + ANSI_OF_CGA[$1 % 8])); }

# read_question ROW_TEXT: sets F, B and BORDER from the "IS COLOR" line of row 5.
read_question() {
  local row
  row="$(e2e_row 5)"
  [[ "$row" =~ ^"    IS COLOR  "([0-9]+)"  "([0-9]+)"  "([0-9]+)"  OK (Y/N) " ]] ||
    e2e_fail "row 5 is not the question: '$row'"
  F="${BASH_REMATCH[1]}" B="${BASH_REMATCH[2]}" BORDER="${BASH_REMATCH[3]}"
}

# read_preview: sets NF, NB and NBORDER from the "Color:" row of the preview box.
read_preview() {
  local text
  text="$(e2e_text_at 6 50 15)"
  [[ "$text" =~ ^"Color: "([ 0-9][0-9])" "([ 0-9][0-9])" "([ 0-9][0-9])$ ]] ||
    e2e_fail "row 6 column 50 is not the colour line: '$text'"
  NF=$((10#${BASH_REMATCH[1]// /})) NB=$((10#${BASH_REMATCH[2]// /}))
  NBORDER=$((10#${BASH_REMATCH[3]// /}))
}

# expect_pick_rule F B: a fresh pick has 1 <= |F - B| <= 7 and B at most 13.
expect_pick_rule() {
  local d=$(($1 - $2))
  ((d < 0)) && d=$((-d))
  ((d >= 1 && d <= 7)) || e2e_fail "pick $1/$2 breaks 1 <= |F-B| <= 7"
  (($2 <= 13)) || e2e_fail "picked background $2 is above 13"
}

# expect_preview_box NF NB NBORDER BORDER: the box at rows 2-10, columns 46-69 in the blocks
# of the next border on the current border, the inner panel in the next colours.
expect_preview_box() {
  local blocks row
  blocks="$(printf '█%.0s' {1..24})"
  e2e_expect_at 2 46 "$blocks"
  e2e_wait_at 10 46 "$blocks"
  for row in 3 4 5 6 7 8 9; do
    e2e_expect_at "$row" 46 "██"
    e2e_expect_at "$row" 68 "██"
  done
  e2e_expect_at 3 48 "                    "
  e2e_expect_at 7 48 "                    "
  e2e_expect_at 9 48 "                    "
  e2e_expect_at 8 48 "     Next Screen    "
  [[ "$(e2e_text_at 4 48 20)" =~ ^"  Date :"[0-9]{2}-[0-9]{2}-[0-9]{4}"  "$ ]] ||
    e2e_fail "row 4: no date line: '$(e2e_text_at 4 48 20)'"
  [[ "$(e2e_text_at 5 48 20)" =~ ^"  Time :  "[0-9]{2}:[0-9]{2}:[0-9]{2}"  "$ ]] ||
    e2e_fail "row 5: no time line: '$(e2e_text_at 5 48 20)'"
  e2e_expect_colours 2 46 "$(fg_code "$3") $(bg_code "$4") 0"
  e2e_expect_colours 6 47 "$(fg_code "$3") $(bg_code "$4") 0"
  e2e_expect_colours 3 48 "$(fg_code "$1") $(bg_code "$2") 0"
  e2e_expect_colours 5 55 "$(fg_code "$1") $(bg_code "$2") 0"
}

# --- without a terminal: arguments, keys from a pipe ----------------------------------------
"$PROGRAM" --version >"$E2E_DIR/out" || e2e_fail "--version failed"
grep -qE '^huepick [0-9]+\.[0-9]+\.[0-9]+$' "$E2E_DIR/out" || e2e_fail "--version: $(cat "$E2E_DIR/out")"
"$PROGRAM" --help >"$E2E_DIR/out" || e2e_fail "--help failed"
for word in DOS_CLOCK NO_COLOR COLORTERM DOS_KEYDUMP; do
  grep -q "$word" "$E2E_DIR/out" || e2e_fail "--help does not name $word"
done
for word in DOS_LPT1 DOS_DRIVE_A DOS_TICK_MS; do  # no printer, no files, no delays
  ! grep -q "$word" "$E2E_DIR/out" || e2e_fail "--help names $word, which huepick does not read"
done
"$PROGRAM" extra >/dev/null 2>"$E2E_DIR/err"
status=$?
[ "$status" = 2 ] || e2e_fail "an argument gives exit status $status, not 2"
[ "$(cat "$E2E_DIR/err")" = "huepick: unexpected argument 'extra'
Try 'huepick --help' for more information." ] || e2e_fail "an argument: $(cat "$E2E_DIR/err")"
# n then y from a pipe: accepted on the second screen, which is left cleared (no text)
printf 'ny' | DOS_TICK_MS=0 "$PROGRAM" >"$E2E_DIR/out"
status=$?
[ "$status" = 0 ] || e2e_fail "keys from a pipe: exit status $status, not 0"
[ ! -s "$E2E_DIR/out" ] || e2e_fail "the accepted screen is not blank: $(cat "$E2E_DIR/out")"
# no keys at all: the input ends at the first screen, which is written as plain text
DOS_TICK_MS=0 DOS_CLOCK="1986-03-14 10:20:30" "$PROGRAM" </dev/null >"$E2E_DIR/out"
status=$?
[ "$status" = 1 ] || e2e_fail "input at its end: exit status $status, not 1"
grep -q "^Input past end" "$E2E_DIR/out" || e2e_fail "no 'Input past end' in: $(cat "$E2E_DIR/out")"
grep -q "^    IS COLOR " "$E2E_DIR/out" || e2e_fail "no question in: $(cat "$E2E_DIR/out")"
grep -q "Time :  10:20:30  ██$" "$E2E_DIR/out" || e2e_fail "no time line in: $(cat "$E2E_DIR/out")"

# --- run 1: the first screen, n, the second screen, y -------------------------------------
E2E_END_MARK="PROMPT>"
e2e_start env DOS_TICK_MS=0 "$PROGRAM"
e2e_wait_for "Next Screen"
read_question
[ "$BORDER" = 1 ] || e2e_fail "the first screen asks about border $BORDER, not 1"
expect_pick_rule "$F" "$B"
F1=$F B1=$B
read_preview
[ "$NF $NB $NBORDER" = "$B1 $F1 2" ] ||
  e2e_fail "screen 1 previews $NF $NB $NBORDER, not the swapped pair $B1 $F1 2"
expect_preview_box "$B1" "$F1" 2 1
# The first screen is in the starting colours (7 on 0); " (Y/N) " blinks in F.
e2e_expect_colours 5 5 "37 40 0"
asked="IS COLOR  $F1  $B1  1  OK"
e2e_expect_colours 5 $((5 + ${#asked} - 1)) "37 40 0"
e2e_expect_colours 5 $((5 + ${#asked} + 2)) "$(fg_code "$F1") 40 1"
# The clock runs in the preview box.
time_row="$(e2e_row 5)"
e2e_wait_change 5 "$time_row" 3

e2e_type n
e2e_wait_for "  $B1  $F1  2  OK"
read_question
[ "$F $B $BORDER" = "$B1 $F1 2" ] || e2e_fail "screen 2 asks $F $B $BORDER, not $B1 $F1 2"
read_preview
[ "$NBORDER" = 2 ] || e2e_fail "screen 2 previews border $NBORDER, not 2"
expect_pick_rule "$NF" "$NB"
expect_preview_box "$NF" "$NB" 2 2
e2e_expect_colours 5 5 "$(fg_code "$B1") $(bg_code "$F1") 0"
e2e_expect_colours 20 70 "$(fg_code "$B1") $(bg_code "$F1") 0"

e2e_type y
status="$(e2e_wait_exit)"
[ "$status" = 0 ] || e2e_fail "exit status $status, not 0"
e2e_stty_restored
# The window is cleared in the accepted colours, which stay set for what comes next.
e2e_wait_for "PROMPT>"
e2e_expect_at 1 1 "PROMPT>"
e2e_expect_colours 1 1 "$(fg_code "$B1") $(bg_code "$F1") 0"
for row in 2 5 12 25; do
  e2e_expect_at "$row" 1 "$(printf '%80s' '')"
done
e2e_stop

# --- run 2: F1 and Return go on, Y accepts; NO_COLOR is ignored -----------------------------
E2E_END_MARK="END>"
e2e_start env DOS_TICK_MS=0 NO_COLOR=1 "$PROGRAM"
e2e_wait_for "Next Screen"
read_question
F1=$F B1=$B
e2e_expect_colours 2 46 "$(fg_code 2) $(bg_code 1) 0"
e2e_keys F1
e2e_wait_for "  $B1  $F1  2  OK"
read_preview
F3=$NF B3=$NB
e2e_keys Enter
e2e_wait_for "  $F3  $B3  2  OK"
read_question
[ "$F $B $BORDER" = "$F3 $B3 2" ] || e2e_fail "screen 3 asks $F $B $BORDER, not $F3 $B3 2"
e2e_type Y
status="$(e2e_wait_exit)"
[ "$status" = 0 ] || e2e_fail "exit status $status, not 0"
e2e_stty_restored
e2e_wait_for "END>"
e2e_expect_colours 1 1 "$(fg_code "$F3") $(bg_code "$B3") 0"
e2e_stop

# --- run 3: Ctrl+C ends at once with 130, the screen stays above the prompt ----------------
E2E_END_MARK="C>"
e2e_start env DOS_TICK_MS=0 "$PROGRAM"
e2e_wait_for "Next Screen"
asked="$(e2e_text_at 5 5 30)"
e2e_keys C-c
status="$(e2e_wait_exit)"
[ "$status" = 130 ] || e2e_fail "Ctrl+C: exit status $status, not 130"
e2e_stty_restored
e2e_wait_for "C>"
# the cursor went to the line below the 25 rows: the screen scrolled up by one
e2e_expect_at 4 5 "$asked"
e2e_expect_at 25 1 "C>"
e2e_expect_colours 25 1 "39 49 0"
e2e_stop

# --- run 4: SIGTERM restores the terminal and ends with 128 + 15 -----------------------------
E2E_END_MARK="T>"
e2e_start env DOS_TICK_MS=0 "$PROGRAM"
e2e_wait_for "Next Screen"
shell_pid="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')"
program_pid="$(pgrep -P "$shell_pid" -x huepick)"
[ -n "$program_pid" ] || e2e_fail "no huepick process under the pane's shell $shell_pid"
kill -TERM "$program_pid"
status="$(e2e_wait_exit)"
[ "$status" = 143 ] || e2e_fail "SIGTERM: exit status $status, not 143"
e2e_stty_restored
e2e_wait_for "T>"
e2e_expect_colours 25 1 "39 49 0"
e2e_stop

# --- run 5: a window too small shows a notice; larger, the screen is centred in the border ---
e2e_start env DOS_TICK_MS=0 "$PROGRAM"
e2e_wait_for "Next Screen"
e2e_type n
e2e_wait_for "  2  OK (Y/N)"
asked="$(e2e_text_at 5 5 30)"
e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
e2e_wait_for "80 x 25"
e2e_tmux resize-window -t "$E2E_SESSION" -x 100 -y 31
# 10 columns and 3 rows around the screen, in the border colour 2 (green)
e2e_wait_at 8 15 "$asked"
e2e_expect_colours 1 1 "39 42 0"
e2e_expect_colours 8 3 "39 42 0"
e2e_expect_colours 8 95 "39 42 0"
e2e_expect_colours 31 100 "39 42 0"
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_wait_at 5 5 "$asked"
e2e_type y
status="$(e2e_wait_exit)"
[ "$status" = 0 ] || e2e_fail "exit status $status after the resizes, not 0"
e2e_stty_restored
e2e_stop

# HUEPICK warns only about the variables it reads: DOS_CLOCK, not the printer's or the tick's
(cd "$E2E_DIR" && printf 'y' | DOS_TICK_MS=abc DOS_LPT1_TIMEOUT=x DOS_CLOCK=bad "$PROGRAM" \
  >/dev/null 2>"$E2E_DIR/err") || e2e_fail "HUEPICK with its answer from a pipe did not end with 0"
[ "$(cat "$E2E_DIR/err")" = "huepick: DOS_CLOCK=bad is not a date and time YYYY-MM-DD HH:MM:SS; using the system clock" ] ||
  e2e_fail "HUEPICK's warnings: $(cat "$E2E_DIR/err")"

e2e_pass
