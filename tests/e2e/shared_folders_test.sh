#!/usr/bin/env bash
# Shared folders: in a sticky folder writable by everyone (as /tmp), a symbolic link of another
# user's is not written through by any program, whatever the kernel's protected_symlinks says:
# TOLIX's report, KATUVC's work file (found by the case-insensitive lookup as a lower-case
# ramlist.tem), the printer file and katuva's listing each end with "Path/File access error"
# (katuva: one line) naming the link, and the file it points at stays as it was. A link the
# user owns there, and another user's link in a folder of its own, are followed as before. A
# report of mode 06777 owned by another user, replaced by TOLIX as root (and a listing by
# katuva), keeps its owner and loses its set-user-ID and set-group-ID bits.
# Root gives the links and files to the user nobody; as another user the test is skipped.
# Usage: bash tests/e2e/shared_folders_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: shared_folders_test.sh BUILD_DIR}"
if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1; then
  echo "SKIP [shared_folders]: needs root and the user nobody, to give links to another user"
  exit 77
fi
source "$(dirname "$0")/lib.sh"
e2e_init shared_folders
BIN="$(cd "$BUILD" && pwd)"
for p in katuvc tolix katuva; do [ -x "$BIN/$p" ] || e2e_fail "no program $BIN/$p"; done
D="$(cd "$E2E_DIR" && pwd -P)"
S="$D/S"         # the shared folder
VICTIM="$D/victim/secret.txt"
SECRET=$'line one\nline two\n'

# fresh: an empty shared folder and the victim's file as it was.
fresh() {
  rm -rf "$S" "$D/victim"
  mkdir -m 1777 "$S"
  mkdir -m 700 "$D/victim"
  printf '%s' "$SECRET" >"$VICTIM"
}

# plant NAME [OWNER]: a link S/NAME to the victim's file, owned by OWNER (default nobody).
plant() {
  ln -s "$VICTIM" "$S/$1"
  chown -h "${2:-nobody}" "$S/$1"
}

# victim_intact WHAT: the victim's file is as it was and nothing was left in the shared folder
# but the links planted.
victim_intact() {
  [ "$(cat "$VICTIM"; printf x)" = "${SECRET}x" ] || e2e_fail "$1: the victim's file changed"
  [ -z "$(find "$S" -mindepth 1 ! -type l)" ] || e2e_fail "$1: left in the folder: $(ls -A "$S")"
}

# refused WHAT STDERR NAME SHOWN: the program's standard error names the link S/NAME as refused.
refused() {
  grep -qF "$3: $S/$4 is a symbolic link of another user's in the shared folder $S (sticky and writable by everyone), not followed" "$2" ||
    e2e_fail "$1: the link is not named: $(cat "$2")"
}

# tolix_run INPUT [OUTPUT]: TOLIX with its answers piped, in the scratch folder; the status.
tolix_run() {
  local status=0
  (cd "$D" && printf '\nN\n%s\n%s\n' "$1" "${2:-}" | DOS_TICK_MS=0 timeout 30 "$BIN/tolix" \
    >"$D/screen.txt" 2>"$D/err") || status=$?
  echo "$status"
}

# katuvc_run PRINTER_ANSWER: KATUVC with the default names, drive C the shared folder.
katuvc_run() {
  local status=0
  (cd "$D" && printf '\n\n\n%s\n\nN\nN\nN\nN\n' "$1" | DOS_TICK_MS=0 DOS_DRIVE_C="$S" \
    DOS_LPT1="${LPT:-$D/LPT1.PRN}" timeout 30 "$BIN/katuvc" >"$D/screen.txt" 2>"$D/err") ||
    status=$?
  echo "$status"
}

printf '10 PRINT "HANG"\r\n20 GOTO 10\r\n' >"$D/GALLOWS.BAS"
printf '%s\r\n' "" " Volume in drive A is UTILITIES" " Directory of  A:\\" "" \
  "COMMAND  COM    23791  12-30-85  12:00p" "        1 File(s)    327680 bytes free" \
  >"$D/LIST.TEM"

# --- TOLIX's report -----------------------------------------------------------------------------
fresh
cp "$D/GALLOWS.BAS" "$S/GALLOWS.BAS"
plant GALLOWS.XRF
[ "$(tolix_run S/GALLOWS.BAS)" = 1 ] || e2e_fail "TOLIX: the report through the link did not fail"
grep -q "Path/File access error" "$D/screen.txt" || e2e_fail "TOLIX: no Path/File access error shown"
refused "TOLIX" "$D/err" "tolix: Path/File access error: S/GALLOWS.XRF" GALLOWS.XRF
rm "$S/GALLOWS.BAS"
victim_intact "TOLIX's report"

# --- KATUVC's work file, found as a lower-case name -------------------------------------------
fresh
plant ramlist.tem
[ "$(katuvc_run N)" = 1 ] || e2e_fail "KATUVC: the work file through the link did not fail"
grep -q "Path/File access error" "$D/screen.txt" || e2e_fail "KATUVC: no Path/File access error shown"
refused "KATUVC" "$D/err" "katuvc: Path/File access error: C:RAMLIST.TEM" ramlist.tem
victim_intact "KATUVC's work file"

# --- the printer file ---------------------------------------------------------------------------
fresh
plant LPT1.PRN
[ "$(LPT="$S/LPT1.PRN" katuvc_run Y)" = 1 ] || e2e_fail "KATUVC: the printer through the link did not fail"
refused "the printer" "$D/err" "katuvc: Path/File access error: printer file DOS_LPT1=$S/LPT1.PRN" \
  LPT1.PRN
rm -f "$S/RAMLIST.TEM"
victim_intact "the printer file"

# --- katuva's listing ---------------------------------------------------------------------------
fresh
plant OUT.TEM
mkdir -p "$D/disk"
status=0
(cd "$D" && "$BIN/katuva" -o S/OUT.TEM disk >/dev/null 2>"$D/err") || status=$?
[ "$status" = 1 ] || e2e_fail "katuva: the listing through the link: exit status $status"
[ "$(grep -c '' "$D/err")" = 1 ] || e2e_fail "katuva: not one line of error: $(cat "$D/err")"
grep -qF "katuva: S/OUT.TEM: not written: $S/OUT.TEM is a symbolic link of another user's in the shared folder $S (sticky and writable by everyone), not followed; left as it was" \
  "$D/err" || e2e_fail "katuva: $(cat "$D/err")"
victim_intact "katuva's listing"

# --- links that are followed --------------------------------------------------------------------
# one of the user's own in the shared folder
fresh
cp "$D/GALLOWS.BAS" "$S/GALLOWS.BAS"
plant GALLOWS.XRF root
[ "$(tolix_run S/GALLOWS.BAS)" = 0 ] || e2e_fail "TOLIX through the user's own link: $(cat "$D/err")"
head -c 9 "$VICTIM" | grep -q "^XREF for " || e2e_fail "TOLIX did not write through the user's own link"
# another user's in a folder that is not shared
rm -rf "$D/own" && mkdir -m 755 "$D/own"
printf '' >"$D/target.tem"
ln -s "$D/target.tem" "$D/own/LIST.TEM" && chown -h nobody "$D/own/LIST.TEM"
(cd "$D" && "$BIN/katuva" -o own/LIST.TEM disk >/dev/null 2>"$D/err") ||
  e2e_fail "katuva through a link in a folder of its own: $(cat "$D/err")"
grep -q "Volume in drive A is DISK" "$D/target.tem" || e2e_fail "katuva did not write through the link"

# --- a set-user-ID report of another user's, replaced by TOLIX as root -------------------------
rm -f "$D/GALLOWS.XRF"
printf 'an old report\r\n' >"$D/GALLOWS.XRF"
chown nobody:"$(id -gn nobody)" "$D/GALLOWS.XRF"
chmod 06777 "$D/GALLOWS.XRF"
[ "$(tolix_run GALLOWS.BAS)" = 0 ] || e2e_fail "TOLIX replacing the report: $(cat "$D/err")"
[ "$(stat -c '%a %U' "$D/GALLOWS.XRF")" = "777 nobody" ] ||
  e2e_fail "the replaced report is $(stat -c '%A %U %G' "$D/GALLOWS.XRF")"
head -c 9 "$D/GALLOWS.XRF" | grep -q "^XREF for " || e2e_fail "the report was not replaced"
# katuva's listing alike
printf '\r\n' >"$D/SUID.TEM"
chown nobody:"$(id -gn nobody)" "$D/SUID.TEM"
chmod 06777 "$D/SUID.TEM"
(cd "$D" && "$BIN/katuva" -o SUID.TEM disk >/dev/null 2>"$D/err") || e2e_fail "katuva: $(cat "$D/err")"
[ "$(stat -c '%a %U' "$D/SUID.TEM")" = "777 nobody" ] ||
  e2e_fail "the replaced listing is $(stat -c '%A %U %G' "$D/SUID.TEM")"

e2e_pass
