#!/usr/bin/env bash
# A key stream of seeded random bytes fed to each full-screen program for a couple of
# seconds: typed into the 80 x 25 tmux pane (send-keys -H), and piped in as stdin at a steady
# pace. A program either goes on (it is then ended with SIGTERM) or ends through one of its
# own ways: status 0, 1 with a message of the console, or 130 for Ctrl+C; never by a crash
# (a signal of its own, 134, 139, a sanitizer report). The terminal is as it was after every
# tmux run. The bytes are Return a quarter of the time, a menu letter a fifth of the time,
# else any byte but "/" and "\" (so that no name typed at random leaves the scratch folder).
# Typed into the pane the stream has no Ctrl+C, Ctrl+\ or Ctrl+Z (the programs read them as
# keys, but one typed just after a program ended would reach the pane's shell as a signal);
# the pipe has them. Odd seeds leave Ctrl+C out and begin with the answers that take the
# program past its dialogue (default names, every step, the printer on), so the keys land in
# the long phases and their halt menus; even seeds are random from the first byte.
# Usage: bash tests/e2e/faults_keys_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: faults_keys_test.sh BUILD_DIR}"
source "$(dirname "$0")/lib.sh"
e2e_init faults_keys
BIN="$(cd "$BUILD" && pwd)"
PROGRAMS="katuvc katuvb tolix huepick"
for p in $PROGRAMS; do [ -x "$BIN/$p" ] || e2e_fail "no program $BIN/$p"; done
command -v python3 >/dev/null || e2e_fail "python3 is needed to make the seeded key streams"

# 40 disks of five files, so that the long phases take a while and poll the keys
for ((d = 1; d <= 40; d++)); do
  printf '\r\n Volume in drive A is DISK%d\r\n Directory of  A:\\\r\n\r\n' "$d"
  for ((f = 1; f <= 5; f++)); do
    printf 'F%03d%04d TXT    %5d  12-30-85  12:00p\r\n' $((d % 7)) "$f" $((d * f * 97))
  done
  printf '        5 File(s)    %d bytes free\r\n' $((d * 1000))
done >"$E2E_DIR/list.fixture"
for ((i = 1; i <= 300; i++)); do
  printf '%d PRINT A$(I);"X%d":GOTO %d\r\n' $((i * 10)) $((i % 50)) $((i * 10 + 10))
done >"$E2E_DIR/prog.fixture"

# The answers that take each program past its dialogue.
declare -A START=(
  [katuvc]=$'\r\r\rY\r\rY\rY\rY\rY\r\r'
  [katuvb]=$'\r\rY\r\rY\rY\rY\rY\r\r'
  [tolix]=$'\r\rPROG.BAS\r\r'
  [huepick]=""
)

# keys SEED MODE PROGRAM: the seeded stream, 40 chunks of 6 bytes after the program's start
# answers for odd seeds; MODE hex prints one chunk a line as hexadecimal pairs, MODE raw
# writes the bytes to stdout, a chunk every 40 ms.
keys() {
  python3 - "$1" "$2" "${START[$3]}" <<'EOF'
import random, sys, time
seed, mode, start = int(sys.argv[1]), sys.argv[2], sys.argv[3].encode()
rnd = random.Random(seed)
# Ctrl+C, Ctrl+\, Ctrl+Z, Ctrl+Q, Ctrl+S, Ctrl+O: a program in raw mode reads them as keys, but
# one arriving just after the program ended would reach the pane's shell as a signal
TTY_CONTROLS = (0x03, 0x1C, 0x1A, 0x11, 0x13, 0x0F)
def byte():
    r = rnd.random()
    if r < 0.25: return 13
    if r < 0.45: return ord(rnd.choice("YNGCRPynx0123456789 "))
    while True:
        b = rnd.randrange(256)
        if b in (0x2F, 0x5C) or (seed % 2 and b == 3): continue
        if mode == "hex" and b in TTY_CONTROLS: continue
        return b
chunks = [start[i:i + 6] for i in range(0, len(start), 6)] if seed % 2 else []
chunks += [bytes(byte() for _ in range(6)) for _ in range(40)]
for chunk in chunks:
    if mode == "hex":
        print(" ".join("%02x" % b for b in chunk), flush=True)
    else:
        try:
            sys.stdout.buffer.write(chunk); sys.stdout.flush()
        except BrokenPipeError:
            break
        time.sleep(0.04)
EOF
}

# fresh_folder DIR: DIR made anew with the fixtures under the names the programs assume.
fresh_folder() {
  rm -rf "$1"
  mkdir -p "$1"
  cp "$E2E_DIR/list.fixture" "$1/LIST.TEM"
  cp "$E2E_DIR/prog.fixture" "$1/PROG.BAS"
}

# crashed STATUS ERRFILE: prints what is wrong with an end, nothing for one of the program's
# own ends (or 143, our SIGTERM to a program that went on).
crashed() {
  case "$1" in
    0 | 1 | 130 | 143) ;;
    *) echo "exit status $1" ;;
  esac
  if grep -qE "Sanitizer|runtime error|terminate called|Assertion" "$2" 2>/dev/null; then
    echo "on stderr: $(head -c 300 "$2")"
  fi
}

MESSAGES="File not found|Input past end|Illegal function call|Overflow|Out of memory|Disk full|Device Unavailable|Device I/O Error|Bad file name|Bad file mode|Path not found|Path/File access error|Subscript out of range|Bad record number|File already open"

# --- typed into the tmux pane --------------------------------------------------------------
for p in $PROGRAMS; do
  for seed in 1 2; do
    what="$p, seed $seed in tmux"
    work="$E2E_DIR/tmux_${p}_$seed"
    fresh_folder "$work"
    e2e_start bash -c 'cd "$1" && exec env DOS_TICK_MS=0 DOS_CLOCK="1986-03-14 10:20:30" \
      DOS_DRIVE_C="$1" DOS_LPT1="$1/LPT1.PRN" "$2" 2>"$1/stderr"' run "$work" "$BIN/$p"
    # the program's first screen: it is in raw mode from then on
    if [ "$p" = huepick ]; then
      e2e_wait_for "Next Screen"
    elif ((seed % 2)); then
      e2e_wait_for "Hit Return  to start"
    else
      e2e_wait_for "Page: "
    fi
    while read -r hex; do
      e2e_running || break
      # shellcheck disable=SC2086
      e2e_tmux send-keys -t "$E2E_SESSION" -H $hex 2>/dev/null
      sleep 0.04
    done < <(keys "$seed" hex "$p")
    if e2e_running; then
      shell_pid="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')"
      pid="$(pgrep -P "$shell_pid" -x "$p")" && kill -TERM "$pid"
    fi
    status="$(e2e_wait_exit 10)"
    problem="$(crashed "$status" "$work/stderr")"
    [ -z "$problem" ] || e2e_fail "$what: $problem"
    if [ "$status" = 1 ]; then
      e2e_capture | grep -qE "$MESSAGES" || e2e_fail "$what: status 1 without a message"
    fi
    e2e_stty_restored
    echo "$what: status $status"
    e2e_stop
  done
done

# --- piped in as stdin, every program and seed at once ---------------------------------------
pids=()
for p in $PROGRAMS; do
  for seed in 3 4 5 6; do
    work="$E2E_DIR/pipe_${p}_$seed"
    fresh_folder "$work"
    (
      cd "$work" || exit 1
      keys "$seed" raw "$p" | timeout 30 env DOS_TICK_MS=0 DOS_CLOCK="1986-03-14 10:20:30" \
        DOS_DRIVE_C="$work" DOS_LPT1="$work/LPT1.PRN" "$BIN/$p" >"$work/stdout" 2>"$work/stderr"
      echo "${PIPESTATUS[1]}" >"$work/status"
    ) &
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid"; done
for p in $PROGRAMS; do
  for seed in 3 4 5 6; do
    work="$E2E_DIR/pipe_${p}_$seed"
    status="$(cat "$work/status")"
    what="$p, seed $seed piped"
    [ "$status" = 124 ] && e2e_fail "$what: still running after 30 s with its input at its end"
    problem="$(crashed "$status" "$work/stderr")"
    [ -z "$problem" ] || e2e_fail "$what: $problem"
    [ "$status" = 143 ] && e2e_fail "$what: ended by SIGTERM"
    if [ "$status" = 1 ]; then
      grep -qE "$MESSAGES" "$work/stdout" || e2e_fail "$what: status 1 without a message"
    fi
    echo "$what: status $status"
  done
done

e2e_pass
