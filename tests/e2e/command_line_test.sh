#!/usr/bin/env bash
# The command line of the four screen programs and of katuva, run as a shell runs them: -h, --help and
# --version on standard output, "--" alone runs the program, a wrong argument gives one line
# and the pointer to --help with status 2, an answer that cannot be written gives status 1,
# and a bad DOS_TICK_MS or DOS_CLOCK one warning line while the run goes on.
# Usage: bash tests/e2e/command_line_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: command_line_test.sh BUILD_DIR}"
source "$(dirname "$0")/lib.sh"
e2e_init command_line
BIN="$(cd "$BUILD" && pwd)"
cd "$E2E_DIR" || e2e_fail "no scratch folder"

for name in katuvc katuvb tolix huepick; do
  program="$BIN/$name"
  [ -x "$program" ] || e2e_fail "no program $program"
  for arg in -h --help; do
    "$program" "$arg" >out 2>err
    status=$?
    [ "$status" = 0 ] || e2e_fail "$name $arg: exit status $status, not 0"
    [ "$(sed -n 2p out)" = "Usage: $name [-h | --help | --version]" ] ||
      e2e_fail "$name $arg: second line '$(sed -n 2p out)'"
    [ ! -s err ] || e2e_fail "$name $arg wrote on stderr: $(cat err)"
  done
  "$program" --version >out 2>err || e2e_fail "$name --version failed"
  grep -qxE "$name [0-9]+\.[0-9]+\.[0-9]+" out || e2e_fail "$name --version: $(cat out)"

  "$program" --help >/dev/full 2>err
  status=$?
  [ "$status" = 1 ] || e2e_fail "$name --help >/dev/full: exit status $status, not 1"
  [ "$(cat err)" = "$name: write error on standard output: No space left on device" ] ||
    e2e_fail "$name --help >/dev/full: '$(cat err)'"

  for args in "LIST.TEM|unexpected argument 'LIST.TEM'" "--bogus|unknown option '--bogus'" \
    "-x|unknown option '-x'"; do
    "$program" "${args%%|*}" >out 2>err
    status=$?
    [ "$status" = 2 ] || e2e_fail "$name ${args%%|*}: exit status $status, not 2"
    [ ! -s out ] || e2e_fail "$name ${args%%|*} wrote on stdout: $(cat out)"
    [ "$(cat err)" = "$name: ${args#*|}
Try '$name --help' for more information." ] || e2e_fail "$name ${args%%|*}: '$(cat err)'"
  done

  # "--" alone runs the program: with no input it ends at the first wait for a key, status 1
  DOS_TICK_MS=0 "$program" -- </dev/null >out 2>err
  status=$?
  [ "$status" = 1 ] || e2e_fail "$name --: exit status $status, not 1 (the run at its input's end)"
  ! grep -q "Try '$name --help'" err || e2e_fail "$name -- was taken as a wrong argument"
done

# A bad delay tick or clock: one warning line each, the run goes on as with the defaults.
DOS_TICK_MS=abc DOS_CLOCK=tomorrow "$BIN/katuvc" </dev/null >out 2>err
status=$?
[ "$status" = 1 ] || e2e_fail "katuvc with bad settings: exit status $status, not 1"
grep -qxF "katuvc: DOS_TICK_MS=abc is not a number of milliseconds 0-10000; using 5" err ||
  e2e_fail "no warning about DOS_TICK_MS: $(cat err)"
grep -qxF "katuvc: DOS_CLOCK=tomorrow is not a date and time YYYY-MM-DD HH:MM:SS; using the system clock" err ||
  e2e_fail "no warning about DOS_CLOCK: $(cat err)"
[ "$(grep -c DOS_ err)" = 2 ] || e2e_fail "more than one line per setting: $(cat err)"

# A C1 control in a setting (U+009B, a CSI on many terminals) reaches standard error escaped,
# in UTF-8 and as a lone byte alike.
for pair in $'\xc2\x9b2J|\\xc2\\x9b2J' $'\x9b2J|\\x9b2J'; do
  value="${pair%%|*}" shown="${pair#*|}"
  DOS_CLOCK="$value" "$BIN/huepick" </dev/null >out 2>err
  grep -qxF "huepick: DOS_CLOCK=$shown is not a date and time YYYY-MM-DD HH:MM:SS; using the system clock" err ||
    e2e_fail "DOS_CLOCK=$shown: $(od -c err | head -3)"
  ! LC_ALL=C grep -q $'\x9b' err || e2e_fail "DOS_CLOCK=$shown: a raw byte 0x9b on standard error"
done

# katuva answers its command line as the others do.
katuva="$BIN/katuva"
[ -x "$katuva" ] || e2e_fail "no program $katuva"
for args in "|no SOURCE given" "--bogus x|unknown option '--bogus'" "-o|-o wants a value" \
  "--import|--import wants a CAPTURE file" "--check|--check wants a listing FILE" \
  "--import --check x|--import and --check cannot be given together"; do
  # shellcheck disable=SC2086
  "$katuva" ${args%%|*} >out 2>err
  status=$?
  [ "$status" = 2 ] || e2e_fail "katuva ${args%%|*}: exit status $status, not 2"
  [ ! -s out ] || e2e_fail "katuva ${args%%|*} wrote on stdout: $(cat out)"
  [ "$(cat err)" = "katuva: ${args#*|}
Try 'katuva --help' for more information." ] || e2e_fail "katuva ${args%%|*}: '$(cat err)'"
done
mkdir -p disk
printf 'x' >disk/A.TXT
"$katuva" -o - --disk-size 1000 disk >out 2>err || e2e_fail "katuva -o -: $(cat err)"
grep -q $'^ Volume in drive A is DISK\r$' out || e2e_fail "katuva -o -: no listing on stdout"
[ ! -e ./- ] || e2e_fail "katuva -o - made a file named -"
"$katuva" --check - <out >check 2>err
status=$?
[ "$status" = 0 ] || e2e_fail "katuva --check -: status $status: $(cat check err)"
[ "$(cat check)" = "standard input: 1 disk, read right by the analysers" ] ||
  e2e_fail "katuva --check -: '$(cat check)'"
"$katuva" --import - -o LIST.TEM <out >/dev/null 2>err || e2e_fail "katuva --import -: $(cat err)"
grep -q "Volume in drive A is DISK" LIST.TEM || e2e_fail "katuva --import -: nothing imported"
for args in "--help" "--version" "--check LIST.TEM"; do
  # shellcheck disable=SC2086
  "$katuva" $args >/dev/full 2>err
  status=$?
  [ "$status" = 1 ] || e2e_fail "katuva $args >/dev/full: exit status $status, not 1"
  [ "$(cat err)" = "katuva: write error on standard output: No space left on device" ] ||
    e2e_fail "katuva $args >/dev/full: '$(cat err)'"
done
echo "PASS [command_line]"
