#!/usr/bin/env bash
# The demos as a newcomer meets them at 80 x 25: `make demo-tolix` builds in one line, every
# instruction fits 80 columns, an interrupted demo leaves no scratch folder behind (Ctrl+C at
# the prompt or while the program runs), and a finished one keeps the report it made.
#   bash tests/e2e/demo_test.sh BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/lib.sh"
BUILD="$(cd "${1:?usage: demo_test.sh BUILD_DIR}" && pwd)"
tree="$(cd "$(dirname "$0")/../.." && pwd)"
e2e_init demo
mkdir "$E2E_DIR/tmp"
scratch_left() { find "$E2E_DIR/tmp" -mindepth 1 -maxdepth 1 | head -1; }

# make demo-tolix: one line for the build, then the instructions (the prompt's read fails at
# once with no input, and the demo ends there).
out="$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL TMPDIR="$E2E_DIR/tmp" \
  make -s -C "$tree" demo-tolix BUILD="$BUILD" </dev/null 2>&1)"
[ "$(printf '%s\n' "$out" | head -1 | cut -c1-7)" = "built: " ] ||
  e2e_fail "make demo-tolix did not start with one build line: $out"
[ "$(printf '%s\n' "$out" | sed -n 2p | cut -c1-7)" = "Answer " ] ||
  e2e_fail "make demo-tolix printed more than one build line: $out"
[ -z "$(scratch_left)" ] || e2e_fail "a demo ended at its prompt left $(scratch_left)"

for demo in demo demo_tolix; do
  # Ctrl+C at the prompt: nothing left; every line on the screen within 80 columns
  e2e_start env TMPDIR="$E2E_DIR/tmp" DOS_TICK_MS=0 bash "$tree/examples/$demo.sh" "$BUILD"
  e2e_wait_for "Press Return to start."
  wide="$(e2e_capture | awk 'length > 80')"
  [ -z "$wide" ] || e2e_fail "$demo: lines wider than 80 columns: $wide"
  e2e_keys C-c
  e2e_wait_exit >/dev/null
  e2e_stop
  [ -z "$(scratch_left)" ] || e2e_fail "$demo: Ctrl+C at the prompt left $(scratch_left)"
done

# Ctrl+C while TOLIX asks for its input file: nothing left
e2e_start env TMPDIR="$E2E_DIR/tmp" DOS_TICK_MS=0 bash "$tree/examples/demo_tolix.sh" "$BUILD"
e2e_ask "Press Return to start." ""
e2e_ask "Hit Return" ""
e2e_ask "Change constants" "N"
e2e_wait_for "INPUT FILE NAME"
e2e_keys C-c
e2e_wait_exit >/dev/null
e2e_stop
[ -z "$(scratch_left)" ] || e2e_fail "Ctrl+C in TOLIX left $(scratch_left)"

# a finished demo keeps its report, and says where
e2e_start env TMPDIR="$E2E_DIR/tmp" DOS_TICK_MS=0 bash "$tree/examples/demo_tolix.sh" "$BUILD"
e2e_ask "Press Return to start." ""
e2e_ask "Hit Return" ""
e2e_ask "Change constants" "N"
e2e_ask "INPUT FILE NAME" "GALLOWS.BAS"
e2e_ask "RETURN OR NEW NAME" ""
e2e_wait_for "Kept:" 20
e2e_wait_exit >/dev/null
e2e_stop
ls "$E2E_DIR"/tmp/tolix_demo.*/GALLOWS.XRF >/dev/null 2>&1 ||
  e2e_fail "the finished demo did not keep GALLOWS.XRF"
e2e_pass
