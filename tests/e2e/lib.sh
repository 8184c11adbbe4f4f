# Shared helpers of the end-to-end tests: the real programs run in a detached tmux session of
# exactly 80 x 25 on a private tmux server, driven with keys as a person would.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init huepick                 # private server, work folder $E2E_DIR, cleanup on exit
#   e2e_start env DOS_TICK_MS=0 "$BUILD/huepick"
#   e2e_wait_for "IS COLOR"          # until the text shows (default timeout 10 s)
#   e2e_wait_at 5 5 "IS COLOR"       # until the text stands at row 5, column 5
#   e2e_row 5                        # row 5 of the pane as text (80 columns, 1-based)
#   e2e_text_at 5 5 9                # 9 characters of row 5 from column 5
#   e2e_type "n"; e2e_keys Enter F1  # literal text; tmux key names
#   e2e_ask "RETURN OR NEW NAME" ""  # waits for a prompt, answers it (e2e_answer: no wait)
#   e2e_wait_exit                    # the program's exit status
#   e2e_stty_restored                # fails unless the terminal is back as it was
#   e2e_colours_at 5 5               # "FG BG BLINK" SGR codes of a cell ("37 40 0")
#   e2e_stop                         # ends the session; another e2e_start may follow
#   e2e_fail "message"               # shows the screen, exits 1
#
# Every helper fails the test (exit 1, a message on stderr) when something does not happen in
# time. Rows and columns count from 1, as on the programs' screen.

export LC_ALL=C.UTF-8

E2E_NAME=""     # the test's name
E2E_SOCKET=""   # the private tmux server (tmux -L)
E2E_DIR=""      # a scratch folder, removed at the end
E2E_SESSION=""  # the tmux session running the program

# e2e_init NAME: a private tmux server and a scratch folder; both go at exit.
e2e_init() {
  E2E_NAME="$1"
  E2E_SOCKET="e2e_${1}_$$_${RANDOM}"
  E2E_SESSION="t"
  E2E_DIR="$(mktemp -d "${TMPDIR:-/tmp}/e2e_${1}.XXXXXX")"
  command -v tmux >/dev/null || { echo "FAIL [$E2E_NAME]: tmux is not installed" >&2; exit 1; }
  # the panes run /bin/sh whatever the user's login shell is
  printf '%s\n' 'set -g status off' 'set -g remain-on-exit on' \
    'set -g default-terminal xterm-256color' 'set -g default-shell /bin/sh' >"$E2E_DIR/tmux.conf"
  trap e2e_cleanup EXIT
}

# e2e_tmux ARGS...: tmux on the private server.
e2e_tmux() {
  tmux -L "$E2E_SOCKET" -f "$E2E_DIR/tmux.conf" "$@"
}

# e2e_cleanup: kills the private server and removes the scratch folder.
e2e_cleanup() {
  if [ -n "$E2E_SOCKET" ]; then
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
  fi
  [ -n "$E2E_DIR" ] && rm -rf "$E2E_DIR"
  E2E_SOCKET=""
  E2E_DIR=""
}

# e2e_fail MESSAGE: reports the failure with the screen as it stands and ends the test.
e2e_fail() {
  echo "FAIL [$E2E_NAME]: $*" >&2
  if [ -n "$E2E_SOCKET" ]; then
    echo "--- screen ---" >&2
    e2e_tmux capture-pane -p -t "$E2E_SESSION" 2>/dev/null | cat -A | sed 's/^/|/' >&2
    echo "--------------" >&2
  fi
  exit 1
}

# e2e_start COMMAND...: runs the command in the session's 80 x 25 pane, in folder $E2E_DIR.
# Around it the pane's shell records `stty -g` before and after and the exit status, prints
# $E2E_END_MARK when set (as a shell prompt would: where the program left the cursor, in the
# colours it left set), and then waits so the final screen can still be read. A program that
# ends normally leaves the cursor on the line below its 25 rows: in a 25-row pane the screen
# has then scrolled up by one row.
e2e_start() {
  local cmd
  cmd="$(printf '%q ' "$@")"
  cat >"$E2E_DIR/run.sh" <<EOF
trap 'true' INT
cd "$E2E_DIR"
stty -g >"$E2E_DIR/stty.before"
$cmd
echo \$? >"$E2E_DIR/status.tmp"
stty -g >"$E2E_DIR/stty.after"
stty -a >"$E2E_DIR/stty.after.a"
printf '%s' "\${E2E_END_MARK:-}"
mv "$E2E_DIR/status.tmp" "$E2E_DIR/status"
exec sleep 100000
EOF
  e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
    "E2E_END_MARK='${E2E_END_MARK:-}' exec bash $E2E_DIR/run.sh" ||
    e2e_fail "tmux could not start the session"
  local size
  size="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_width}x#{pane_height}')"
  [ "$size" = "80x25" ] || e2e_fail "the pane is $size, not 80x25"
}

# e2e_stop: ends the session (and the program in it) so another can start.
e2e_stop() {
  e2e_tmux kill-session -t "$E2E_SESSION" 2>/dev/null
  rm -f "$E2E_DIR"/status "$E2E_DIR"/status.tmp "$E2E_DIR"/stty.*
}

# e2e_capture: the pane as text, one line per row (trailing blanks kept).
e2e_capture() {
  e2e_tmux capture-pane -p -N -t "$E2E_SESSION"
}

# e2e_capture_e: the pane with the escape sequences of its colours and attributes.
e2e_capture_e() {
  e2e_tmux capture-pane -p -e -N -t "$E2E_SESSION"
}

# e2e_row N: row N (1-25) of the pane, padded with blanks to 80 columns.
e2e_row() {
  local line
  line="$(e2e_capture | sed -n "${1}p")"
  printf '%-80s' "$line"
}

# e2e_text_at ROW COL LENGTH: LENGTH characters of row ROW from column COL.
e2e_text_at() {
  local line
  line="$(e2e_row "$1")"
  printf '%s' "${line:$(($2 - 1)):$3}"
}

# e2e_expect_at ROW COL TEXT: fails unless TEXT stands at ROW, COL.
e2e_expect_at() {
  local got
  got="$(e2e_text_at "$1" "$2" "${#3}")"
  [ "$got" = "$3" ] || e2e_fail "row $1 column $2: expected '$3', found '$got'"
}

# e2e_wait_for TEXT [SECONDS]: waits until TEXT shows anywhere on the pane.
e2e_wait_for() {
  local text="$1" limit="${2:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    e2e_capture | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  e2e_fail "'$text' did not show within ${limit} s"
}

# e2e_wait_at ROW COL TEXT [SECONDS]: waits until TEXT stands at ROW, COL.
e2e_wait_at() {
  local limit="${4:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    [ "$(e2e_text_at "$1" "$2" "${#3}")" = "$3" ] && return 0
    sleep 0.05
  done
  e2e_fail "row $1 column $2: '$3' did not show within ${limit} s (found '$(e2e_text_at "$1" "$2" "${#3}")')"
}

# e2e_wait_gone TEXT [SECONDS]: waits until TEXT no longer shows.
e2e_wait_gone() {
  local text="$1" limit="${2:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    e2e_capture | grep -qF -- "$text" || return 0
    sleep 0.05
  done
  e2e_fail "'$text' still shows after ${limit} s"
}

# e2e_wait_change ROW OLDTEXT [SECONDS]: waits until row ROW differs from OLDTEXT.
e2e_wait_change() {
  local row="$1" old="$2" limit="${3:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    [ "$(e2e_row "$row")" != "$old" ] && return 0
    sleep 0.05
  done
  e2e_fail "row $row did not change within ${limit} s"
}

# e2e_colours_at ROW COL: the colours of the cell at ROW, COL as tmux reports them with
# capture-pane -e: "FG BG BLINK", FG and BG the SGR codes ("37", "94", "44", "38;2;0;0;170";
# "39" / "49" for the default colours), BLINK 1 or 0. tmux sends only the changes, so the
# sequences of the rows above count too.
e2e_colours_at() {
  local capture above line seq
  E2E_FG=39 E2E_BG=49 E2E_BLINK=0
  capture="$(e2e_capture_e)"
  above="$(printf '%s\n' "$capture" | head -n $(($1 - 1)) | grep -o $'\e\\[[0-9;]*m')"
  while IFS= read -r seq; do
    [ -n "$seq" ] && _e2e_sgr "$seq"
  done <<<"$above"
  line="$(printf '%s\n' "$capture" | sed -n "${1}p")"
  local col=0 i=0 n=${#line} ch
  while ((i < n)); do
    ch="${line:i:1}"
    if [ "$ch" = $'\e' ]; then
      seq="${line:i}"
      seq="${seq%%m*}m"
      i=$((i + ${#seq}))
      _e2e_sgr "$seq"
      continue
    fi
    col=$((col + 1))
    ((col == $2)) && break
    i=$((i + 1))
  done
  echo "$E2E_FG $E2E_BG $E2E_BLINK"
}

# _e2e_sgr SEQUENCE: applies one SGR sequence (ESC [ ... m) to E2E_FG, E2E_BG and E2E_BLINK.
_e2e_sgr() {
  local body="${1#??}" p
  local -a ps
  body="${body%m}"
  IFS=';' read -r -a ps <<<"$body"
  [ ${#ps[@]} -eq 0 ] && ps=(0)
  for ((p = 0; p < ${#ps[@]}; p++)); do
    case "${ps[p]}" in
      0 | "") E2E_FG=39 E2E_BG=49 E2E_BLINK=0 ;;
      5) E2E_BLINK=1 ;;
      25) E2E_BLINK=0 ;;
      3[0-7] | 9[0-7] | 39) E2E_FG="${ps[p]}" ;;
      4[0-7] | 10[0-7] | 49) E2E_BG="${ps[p]}" ;;
      38 | 48)
        local v="${ps[p]};${ps[p + 1]};${ps[p + 2]}"
        if [ "${ps[p + 1]}" = 2 ]; then
          v="$v;${ps[p + 3]};${ps[p + 4]}"
          p=$((p + 2))
        fi
        p=$((p + 2))
        if [ "${v%%;*}" = 38 ]; then E2E_FG="$v"; else E2E_BG="$v"; fi
        ;;
    esac
  done
}

# e2e_expect_colours ROW COL "FG BG BLINK": fails unless the cell has those colours.
e2e_expect_colours() {
  local got
  got="$(e2e_colours_at "$1" "$2")"
  [ "$got" = "$3" ] || e2e_fail "row $1 column $2: colours '$got', expected '$3'"
}

# e2e_type TEXT: types TEXT literally.
e2e_type() {
  e2e_tmux send-keys -t "$E2E_SESSION" -l -- "$1"
}

# e2e_keys KEY...: presses tmux keys by name (Enter, Escape, F1, Up, C-c, ...).
e2e_keys() {
  e2e_tmux send-keys -t "$E2E_SESSION" "$@"
}

# e2e_running: true while the program has not ended.
e2e_running() {
  [ ! -e "$E2E_DIR/status" ]
}

# e2e_wait_exit [SECONDS]: waits for the program to end and prints its exit status.
e2e_wait_exit() {
  local limit="${1:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if [ -e "$E2E_DIR/status" ]; then
      cat "$E2E_DIR/status"
      return 0
    fi
    sleep 0.05
  done
  e2e_fail "the program did not end within ${limit} s"
}

# e2e_stty_restored: fails unless the terminal settings after the run equal those before it
# and the terminal is in cooked mode (icanon, echo, isig).
e2e_stty_restored() {
  [ -e "$E2E_DIR/stty.after" ] || e2e_fail "no terminal settings after the run"
  cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" ||
    e2e_fail "stty -g differs: before $(cat "$E2E_DIR/stty.before"), after $(cat "$E2E_DIR/stty.after")"
  local flag
  for flag in icanon echo isig icrnl opost; do
    grep -qE "(^| )${flag}( |$)" "$E2E_DIR/stty.after.a" ||
      e2e_fail "terminal not in cooked mode after the run: '$flag' is off"
  done
}

# e2e_pass: the closing line of a passed test.
e2e_pass() {
  echo "PASS [$E2E_NAME]"
}

# e2e_program_pid NAME: the process id of the program NAME under the pane's shell (waits for it).
e2e_program_pid() {
  local shell pid i
  shell="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')"
  for ((i = 0; i < 100; i++)); do
    pid="$(pgrep -P "$shell" -x "$1")" && { echo "$pid"; return 0; }
    pid="$(pgrep -x "$1" | while read -r p; do
      [ "$(ps -o sid= -p "$p" | tr -d ' ')" = "$(ps -o sid= -p "$shell" | tr -d ' ')" ] && echo "$p"
    done | head -1)"
    [ -n "$pid" ] && { echo "$pid"; return 0; }
    sleep 0.05
  done
  e2e_fail "no $1 process under the pane's shell $shell"
}

# e2e_answer TEXT: types TEXT (when not empty) and Return.
e2e_answer() {
  [ -n "$1" ] && e2e_type "$1"
  e2e_keys Enter
}

# e2e_ask TEXT ANSWER [SECONDS]: waits for TEXT, then types ANSWER and Return.
e2e_ask() {
  e2e_wait_for "$1" "${3:-10}"
  e2e_answer "$2"
}

# e2e_analyser_all_no: answers N to the analyser's printer question and its four step
# questions (the run then ends after the disk summary).
e2e_analyser_all_no() {
  local question
  for question in "line printer" "disk combinations" "duplicate records" "list all records" \
    "sort data by records"; do
    e2e_ask "$question" "N"
  done
}

# e2e_ask_unless_ended TEXT ANSWER [SECONDS]: answers TEXT as e2e_ask does if it shows before
# the program ends, waiting at most SECONDS (default 60: a loaded machine is slow). Returns 0
# when it answered, 1 when the program ended first, 2 when neither happened in time (the
# caller's check of the end decides).
e2e_ask_unless_ended() {
  local limit="${3:-60}" i
  for ((i = 0; i < limit * 20; i++)); do
    e2e_running || return 1
    if e2e_capture | grep -qF -- "$1"; then
      e2e_answer "$2"
      return 0
    fi
    sleep 0.05
  done
  return 2
}

# e2e_expect_end STATUS WHAT [SECONDS]: the run ends with STATUS, the terminal is as it was,
# and the session is stopped.
e2e_expect_end() {
  local status
  status="$(e2e_wait_exit "${3:-20}")"
  [ "$status" = "$1" ] || e2e_fail "$2: exit status $status, expected $1"
  e2e_stty_restored
  e2e_stop
}
