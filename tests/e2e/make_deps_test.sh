#!/usr/bin/env bash
# The Makefile's package checks as a normal user: nothing missing says nothing; a missing
# package is not installed but named, exactly and alone, in one line, and make stops. Run as
# root, the check runs as the user nobody (never as root, where it would call apt-get) on a
# copy of the Makefile in a folder nobody can read, wherever the tree itself is (a clone in a
# private home folder included); without a way to change user it is skipped (exit 77).
# Then a build folder configured while a library was missing is configured again, with the
# library, by the next make.
#   bash tests/e2e/make_deps_test.sh BUILD_DIR
set -uo pipefail
tree="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d /tmp/make_deps.XXXXXX)" || exit 1
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
source_dir="$scratch/tree"
mkdir "$source_dir" && cp "$tree/Makefile" "$source_dir/Makefile" && chmod -R a+rX "$source_dir"

# as_user COMMAND...: the command as a user who is not root.
as_user() {
  if [ "$(id -u)" != 0 ]; then
    "$@"
  else
    runuser -u nobody -- "$@"
  fi
}
if [ "$(id -u)" = 0 ] && ! runuser -u nobody -- true 2>/dev/null; then
  echo "SKIP [make_deps]: running as root without runuser to become a normal user"
  exit 77
fi
if ! as_user test -r "$source_dir/Makefile"; then
  echo "SKIP [make_deps]: the user nobody cannot read $source_dir"
  exit 77
fi

fail() {
  echo "FAIL [make_deps]: $*" >&2
  exit 1
}

# deps TARGET [VARIABLE=VALUE...]: make TARGET as the normal user; sets out and status.
deps() {
  out="$(as_user env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$source_dir" "$@" 2>&1)"
  status=$?
}

deps deps
[ "$status" = 0 ] && [ -z "$out" ] || fail "make deps with everything there: status $status, '$out'"

deps test-deps TEST_EXTRA_PKGS="katuv-no-such-package:/nonexistent/katuv"
[ "$status" != 0 ] || fail "a missing test package did not stop make"
[ "$(printf '%s\n' "$out" | head -1)" = \
  "missing packages, install them with: sudo apt-get install katuv-no-such-package" ] ||
  fail "one missing package: '$out'"

deps test-deps TEST_EXTRA_PKGS="katuv-one:/nonexistent/1 tmux:/usr/bin/tmux katuv-two:/nonexistent/2"
[ "$(printf '%s\n' "$out" | head -1)" = \
  "missing packages, install them with: sudo apt-get install katuv-one katuv-two" ] ||
  fail "two missing packages and one there: '$out'"

# what the build alone needs is not asked for by the test packages' absence
deps deps TEST_EXTRA_PKGS="katuv-no-such-package:/nonexistent/katuv"
[ "$status" = 0 ] && [ -z "$out" ] || fail "make deps asked for a test package: '$out'"
# the fuzzer runtime is found whatever the machine's architecture is called
if [ -x /usr/bin/clang++ ] && compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null; then
  deps fuzz-deps
  [ "$status" = 0 ] && [ -z "$out" ] || fail "make fuzz-deps with clang there: '$out'"
fi

# A folder configured while libarchive could not be found (CMAKE_IGNORE_PREFIX_PATH hides
# /usr from the search) says so in one line, and is configured again, with it, by the next
# make once the library is there (the setting that hid it dropped from the cache).
build="$scratch/build"
cmake -S "$tree" -B "$build" -DBUILD_TESTING=OFF -DCMAKE_IGNORE_PREFIX_PATH=/usr \
  >"$scratch/configure.log" 2>&1 || fail "configuring without /usr: $(cat "$scratch/configure.log")"
grep -q -- '-- features: .*off: .*archives(libarchive-dev)' "$scratch/configure.log" ||
  fail "no summary line naming the missing library: $(grep features "$scratch/configure.log")"
sed -i '/^CMAKE_IGNORE_PREFIX_PATH/d' "$build/CMakeCache.txt"
out="$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$tree" configure BUILD="$build" 2>&1)"
grep -q '^SUITE_FEATURES_OFF:INTERNAL=$' "$build/CMakeCache.txt" ||
  fail "the folder was not configured again with the library: '$out'"
printf '%s\n' "$out" | grep -q -- '-- features: .*off: none' ||
  fail "no summary line after configuring again: '$out'"
echo "make_deps_test: ok"
