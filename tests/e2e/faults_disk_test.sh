#!/usr/bin/env bash
# A full disk: drive C is a 16 KB tmpfs. KATUVC's work file (2000 records, 84 KB) does not fit
# on it: the run ends with "Disk full" and status 1, the terminal as it was and the listing
# file untouched byte for byte. TOLIX's report on the same small disk ends alike, its source
# untouched. Needs the right to mount; without it the test says so and exits 77 (skipped).
# Usage: bash tests/e2e/faults_disk_test.sh BUILD_DIR
set -u
BUILD="${1:?usage: faults_disk_test.sh BUILD_DIR}"
source "$(dirname "$0")/lib.sh"
e2e_init faults_disk
BIN="$(cd "$BUILD" && pwd)"
for p in katuvc tolix; do [ -x "$BIN/$p" ] || e2e_fail "no program $BIN/$p"; done

RAMDISK="$E2E_DIR/ramdisk"
mkdir -p "$RAMDISK"
if ! mount -t tmpfs -o size=16k faults_disk "$RAMDISK" 2>/dev/null; then
  echo "SKIP [faults_disk]: mounting a tmpfs is not permitted here (needs root)"
  exit 77
fi
# faults_cleanup: the programs end with their tmux server, then the small disk is unmounted
# (lazily should a file on it still be open) before the scratch folder goes.
faults_cleanup() {
  local i
  e2e_tmux kill-server 2>/dev/null
  for ((i = 0; i < 20; i++)); do
    mountpoint -q "$RAMDISK" || break
    umount "$RAMDISK" 2>/dev/null && break
    sleep 0.1
  done
  mountpoint -q "$RAMDISK" && umount -l "$RAMDISK"
  e2e_cleanup
}
trap faults_cleanup EXIT

# The listing: 200 disks of nine files and a summary line (2000 records with the headers).
listing() {
  local d f
  for ((d = 1; d <= 200; d++)); do
    printf '\r\n Volume in drive A is DISK%d\r\n Directory of  A:\\\r\n\r\n' "$d"
    for ((f = 1; f <= 9; f++)); do
      printf 'F%03d%04d TXT    %5d  12-30-85  12:00p\r\n' "$d" "$f" $((d * f))
    done
    printf '        9 File(s)    300000 bytes free\r\n'
  done
}
listing >"$E2E_DIR/LIST.TEM"
cp "$E2E_DIR/LIST.TEM" "$E2E_DIR/listing.before"

# A program of 3000 lines of eight names each: 600 report records of 80 bytes, far more than
# 16 KB.
for ((i = 1; i <= 3000; i++)); do
  printf '%d PRINT A;B;C;D;E;F;G;H\r\n' $((i * 10))
done >"$E2E_DIR/PROG.BAS"
cp "$E2E_DIR/PROG.BAS" "$E2E_DIR/source.before"

# start PROGRAM: the program in the scratch folder with drive C on the small disk.
start() {
  e2e_start env DOS_TICK_MS=0 DOS_CLOCK="1986-03-14 10:20:30" DOS_DRIVE_C="$RAMDISK" \
    DOS_LPT1="$E2E_DIR/LPT1.PRN" "$BIN/$1"
}


# expect_disk_full: "Disk full" on the screen, status 1, the terminal as it was.
expect_disk_full() {
  local status
  e2e_wait_for "Disk full" 30
  status="$(e2e_wait_exit 20)"
  [ "$status" = 1 ] || e2e_fail "exit status $status after Disk full, expected 1"
  e2e_stty_restored
}

# --- KATUVC: the work file C:RAMLIST.TEM on the full disk ------------------------------------
start katuvc
e2e_ask "Hit Return  to start" ""
e2e_ask "Input new name or Return" ""
e2e_ask "Input name of SORT file" ""
e2e_ask "line printer" "N"
e2e_ask "disk combinations" "Y"
e2e_ask "duplicate records" "Y"
e2e_ask "list all records" "Y"
e2e_ask "sort data by records" "N"
expect_disk_full
cmp -s "$E2E_DIR/LIST.TEM" "$E2E_DIR/listing.before" || e2e_fail "the listing file was changed"
used="$(stat -c %s "$RAMDISK/RAMLIST.TEM")"
((used <= 16384)) || e2e_fail "a work file of $used bytes on a 16 KB disk"
e2e_stop
rm -f "$RAMDISK/RAMLIST.TEM"

# --- TOLIX: the report C:PROG.XRF on the full disk -------------------------------------------
start tolix
e2e_ask "Hit Return  to start" ""
e2e_ask "Change constants (Y/N)?" ""
e2e_ask "INPUT FILE NAME" "PROG.BAS"
e2e_ask "RETURN OR NEW NAME" "C:PROG.XRF"
expect_disk_full
cmp -s "$E2E_DIR/PROG.BAS" "$E2E_DIR/source.before" || e2e_fail "the source file was changed"
e2e_stop

umount "$RAMDISK" || e2e_fail "the small disk could not be unmounted"
e2e_pass
