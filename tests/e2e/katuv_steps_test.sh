#!/usr/bin/env bash
# KATUVC and KATUVB in tmux at 80 x 25 on the sample catalogue (examples/LIST.TEM, 12 disks):
# first with every step answered N, so the disk summary table stays on the screen at the end;
# then with the printer on and every step asked for with a field sort on the extension
# (columns 10 to 12), so the run goes through every step and ends with the sorted listing,
# whose last lines are the summary lines (their "s) " sorts after every extension).
# Usage: bash tests/e2e/katuv_steps_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: katuv_steps_test.sh BUILD_DIR}"
source "$(dirname "$0")/lib.sh"
e2e_init katuv_steps
SOURCE="$(cd "$(dirname "$0")/../.." && pwd)"
cp "$SOURCE/examples/LIST.TEM" "$E2E_DIR/LIST.TEM"

# The table worked out from the sample: free bytes, the file sizes added up, the file counts.
TABLE=(
  "     Disk     Free     Used  Records"
  "        1   286720    64272        8"
  "        2    32768   322816        5"
  "        3   326656    26287        4"
  "        4   214016   139520        6"
  "        5   230400   123616        6"
  "        6   533504   183424        6"
  "        7   240640   114176        5"
  "        8   202752   152576        4"
  "        9   272384    81258        6"
  "       10   236032  1214296        2"
  "       11   174080   181487        5"
  "       12   568320   146304        5"
  "____________________________________"
  "Totals     3318272  2750032       62"
  "Averages    276523   229169        5"
)


# dialogue PROGRAM PRINTER STEPS: the introduction and the option dialogue, PRINTER and each
# of the four step questions answered with STEPS.
dialogue() {
  e2e_ask "Hit Return  to start" ""
  if [ "$1" = katuvc ]; then
    e2e_ask "Input new name or Return" ""
    e2e_ask "Input name of SORT file" ""
  else
    e2e_ask "Input new name or RETURN" ""
  fi
  e2e_ask "list output on line printer" "$2"
  if [ "$2" = Y ]; then e2e_ask "Input new value for lines per page" ""; fi
  e2e_ask "check for disk combinations" "$3"
  e2e_ask "check for duplicate records" "$3"
  e2e_ask "list all records of all disks" "$3"
  e2e_ask "sort data by records or fields" "$3"
}

# expect_table_on_screen: every line of the table stands at the start of a screen row, in
# order, on consecutive rows.
expect_table_on_screen() {
  local screen first=0 i row
  screen="$(e2e_capture)"
  first="$(printf '%s\n' "$screen" | grep -nF -- "${TABLE[0]}" | head -1 | cut -d: -f1)"
  [ -n "$first" ] || e2e_fail "no table heading on the screen"
  for ((i = 0; i < ${#TABLE[@]}; i++)); do
    row="$(printf '%s\n' "$screen" | sed -n "$((first + i))p")"
    row="${row%"${row##*[! ]}"}"
    [ "$row" = "${TABLE[i]}" ] || e2e_fail "table line $i: expected '${TABLE[i]}', found '$row'"
  done
}

# expect_sorted_tail: the listing lines on the screen come in rising positions, their
# extensions (screen columns 20-22) never fall, and the last one is position 86 (12 headers,
# 62 files and 12 summary lines), a summary line.
expect_sorted_tail() {
  local screen line last=0 lastExt="" pos ext count=0
  screen="$(e2e_capture)"
  while IFS= read -r line; do
    [[ "$line" =~ ^" "{0,3}[0-9]+" "+[0-9]+" " ]] || continue
    [[ "${line:50:14}" =~ ^"Disk #"" "{0,2}[0-9]+ ]] || continue
    pos="${line:0:4}"
    pos=$((10#${pos// /}))
    ext="${line:19:3}"
    ((pos > last)) || e2e_fail "position $pos after $last"
    [[ -z "$lastExt" || ! "$ext" < "$lastExt" ]] || e2e_fail "extension '$ext' after '$lastExt'"
    last=$pos lastExt="$ext" count=$((count + 1))
  done <<<"$screen"
  ((count >= 12)) || e2e_fail "only $count listing lines on the screen"
  ((last == 86)) || e2e_fail "the listing ends at position $last, not 86"
  printf '%s\n' "$screen" | grep -qE '^  86 +[0-9]+ 00[0-9] File\(s\)' ||
    e2e_fail "position 86 is not a summary line"
}

for program in katuvc katuvb; do
  BIN="$(cd "$BUILD" && pwd)/$program"
  [ -x "$BIN" ] || e2e_fail "no program $BIN"

  # Every step answered N: the table is the last thing the run shows.
  e2e_start env DOS_TICK_MS=0 DOS_LPT1="$E2E_DIR/printer.$program" "$BIN"
  dialogue "$program" N N
  status="$(e2e_wait_exit 20)"
  [ "$status" = 0 ] || e2e_fail "$program ended with status $status"
  expect_table_on_screen
  e2e_stop

  # Every step with the printer on and a field sort on the extension.
  rm -f "$E2E_DIR/printer.$program"
  e2e_start env DOS_TICK_MS=0 DOS_LPT1="$E2E_DIR/printer.$program" "$BIN"
  dialogue "$program" Y Y
  e2e_ask "Field #1 starts in column" "10"
  e2e_ask "Field #1 stops  in column" "12"
  e2e_ask "Field #2 starts in column" ""
  status="$(e2e_wait_exit 30)"
  [ "$status" = 0 ] || e2e_fail "$program ended with status $status"
  expect_sorted_tail
  for line in "${TABLE[@]}"; do
    grep -qF -- "$line" "$E2E_DIR/printer.$program" ||
      e2e_fail "$program: the printer copy lacks the table line '$line'"
  done
  grep -qF "* Duplicated on previous disk " "$E2E_DIR/printer.$program" ||
    e2e_fail "$program: the printer copy lacks the legend"
  e2e_stop
done
e2e_pass
