#!/usr/bin/env bash
# `make install` with DESTDIR puts the five programs, stripped, under PREFIX/bin (PREFIX
# /usr/local by default, or the one given), the five manual pages under PREFIX/share/man/man1
# and the examples under PREFIX/share/doc/katuv_suite/examples; every installed program answers --version, every manual page renders
# without a warning, and `make uninstall` takes away what was installed and nothing else.
#   bash tests/e2e/install_test.sh BUILD_DIR
set -uo pipefail

build="$(cd "${1:?usage: install_test.sh BUILD_DIR}" && pwd)" || exit 1
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
programs=(katuvc katuvb tolix huepick katuva)
work="$(mktemp -d "${TMPDIR:-/tmp}/install_test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL [install]: $*" >&2
  failures=$((failures + 1))
}

# make_into TARGET DESTDIR [PREFIX=...]: runs make TARGET, quietly unless it fails. The test
# may run under make (make test), so the outer make's job server is not passed on.
make_into() {
  local target="$1" dest="$2"
  shift 2
  if ! env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
      make -s -C "$source_dir" "$target" DESTDIR="$dest" BUILD="$build" "$@" >"$work/make.log" 2>&1; then
    cat "$work/make.log" >&2
    fail "make $target DESTDIR=$dest $* failed"
    return 1
  fi
}
install_into() { make_into install "$@"; }

# check_tree ROOT: the programs and manual pages under ROOT (DESTDIR + PREFIX).
check_tree() {
  local root="$1" name
  for name in "${programs[@]}"; do
    local bin="$root/bin/$name"
    [ -x "$bin" ] || { fail "$bin is missing or not executable"; continue; }
    strip -o "$work/stripped" "$build/$name" || fail "strip $build/$name failed"
    cmp -s "$bin" "$work/stripped" || fail "$bin is not $build/$name stripped"
    local version
    version="$("$bin" --version 2>&1)" || fail "$bin --version failed"
    [[ "$version" == "$name "[0-9]* ]] || fail "$bin --version said '$version'"
    local page="$root/share/man/man1/$name.1"
    [ -f "$page" ] || { fail "$page is missing"; continue; }
    cmp -s "$page" "$source_dir/doc/$name.1" || fail "$page differs from doc/$name.1"
  done
  # the examples, where the manual pages say they are
  local example
  for example in GALLOWS.BAS LIST.TEM; do
    cmp -s "$root/share/doc/katuv_suite/examples/$example" "$source_dir/examples/$example" ||
      fail "$root/share/doc/katuv_suite/examples/$example is missing or differs"
  done
  grep -q 'share/doc/katuv_suite/examples' "$source_dir/doc/tolix.1" ||
    fail "tolix(1) does not say where the examples are installed"
}

# The manual pages render without warnings: groff when it is there, else man -l; neither
# installed means the check is skipped.
check_rendering() {
  local page out
  for page in "$source_dir"/doc/*.1; do
    if command -v groff >/dev/null; then
      out="$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1)"
    elif command -v man >/dev/null; then
      out="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    else
      echo "install_test: neither groff nor man is installed; rendering not checked"
      return 0
    fi
    [ -z "$out" ] || fail "$(basename "$page") renders with warnings: $out"
    grep -q '^\.SH NAME' "$page" || fail "$(basename "$page") has no NAME section"
    grep -q '^\.SH EXIT STATUS' "$page" || fail "$(basename "$page") has no EXIT STATUS section"
  done
}

install_into "$work/default" && check_tree "$work/default/usr/local"
install_into "$work/opt" PREFIX=/opt/katuv && check_tree "$work/opt/opt/katuv"
[ ! -e "$work/opt/usr" ] || fail "PREFIX=/opt/katuv still installed under /usr"

# uninstall: the programs and pages go, a file of someone else's in the same folders stays
touch "$work/default/usr/local/bin/other" "$work/default/usr/local/share/man/man1/other.1"
make_into uninstall "$work/default"
left="$(cd "$work/default/usr/local" && find . -type f | sort | tr '\n' ' ')"
[ "$left" = "./bin/other ./share/man/man1/other.1 " ] || fail "make uninstall left: $left"
check_rendering

if [ "$failures" -gt 0 ]; then
  echo "install_test: $failures failure(s)" >&2
  exit 1
fi
echo "install_test: ok"
