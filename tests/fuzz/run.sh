#!/usr/bin/env bash
# Runs every libFuzzer harness of a fuzzing build for a set time, all at once, each on a copy
# of its seed corpus in a temporary folder (the seeds in the tree are never changed).
#   bash tests/fuzz/run.sh BUILD_DIR SECONDS [HARNESS...]
# HARNESS names pick some of them (read, number, using, keys, render, hostpath, input,
# listing, listing_workfile, sortkey, scanner, tolix, detokenize, katuva_fat, katuva_names,
# katuva_args, katuva_check, import, imd, katuva_find, katuva_cue, katuva_listing_file); all
# by default. FUZZ_FORK=N runs N fuzzing processes per harness. Exits 1 when a harness
# crashed, broke one of its rules or hung; the
# input that did it is kept in BUILD_DIR/fuzz-crashes/.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"

# Extra libFuzzer flags of a harness: the longest input it is given.
flags_of() {
  case "$1" in
    listing*) echo "-max_len=12000" ;;
    katuva_check | katuva_listing_file) echo "-max_len=4096" ;;
    katuva_fat) echo "-max_len=8192" ;;
    katuva_cue) echo "-max_len=2048" ;;
    scanner) echo "-max_len=8192" ;;
    import | imd) echo "-max_len=4096" ;;
    read) echo "-max_len=2048" ;;
    render) echo "-max_len=4096" ;;
    tolix) echo "-max_len=512" ;;
    detokenize) echo "-max_len=4096" ;;
    sortkey) echo "-max_len=1536" ;;
    input) echo "-max_len=384" ;;
    hostpath) echo "-max_len=256" ;;
    *) echo "-max_len=512" ;;
  esac
}

# Starts harness NAME in the background on a copy of its seeds; its log is $work/NAME.log.
start() {
  local name="$1" program="$build/fuzz_$1"
  if [ ! -x "$program" ]; then
    echo "run.sh: $program is missing" >&2
    return 1
  fi
  local base="$name"
  [ -d "$here/corpus/$base" ] || base="${name%%_*}"  # listing_workfile shares those of listing
  mkdir -p "$work/$name/corpus" "$work/$name/tmp"
  [ -d "$here/corpus/$base" ] && cp -r "$here/corpus/$base/." "$work/$name/corpus/"
  local args=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
              -artifact_prefix="$crashes/$name-" $(flags_of "$name"))
  [ -f "$here/$base.dict" ] && args+=(-dict="$here/$base.dict")
  [ "$fork" -gt 0 ] && args+=(-fork="$fork")
  (cd "$work/$name" && TMPDIR="$work/$name/tmp" "$program" "${args[@]}" corpus \
     >"$work/$name.log" 2>&1) &
  pids+=($!)
}

# Waits for harness NAME (process PID) and reports it; false when it failed.
report() {
  local name="$1" pid="$2" log="$work/$1.log" runs
  if wait "$pid"; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')"
    [ -z "$runs" ] && runs="$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')"
    echo "fuzz_$name: ok, ${runs:-?} runs in $seconds s"
    return 0
  fi
  echo "fuzz_$name: FAILED (input kept in $crashes/)"
  grep -E 'ERROR|invariant broken|SUMMARY|Test unit written' "$log" | head -20
  tail -40 "$log"
  return 1
}

# The whole script is read before main starts, so editing it does not disturb a run.
main() {
  build="${1:?usage: run.sh BUILD_DIR SECONDS [HARNESS...]}"
  seconds="${2:?usage: run.sh BUILD_DIR SECONDS [HARNESS...]}"
  shift 2
  build="$(cd "$build" && pwd)" || exit 2
  fork="${FUZZ_FORK:-0}"
  local names=("$@") program
  if [ ${#names[@]} -eq 0 ]; then
    for program in "$build"/fuzz_*; do
      [ -x "$program" ] && names+=("$(basename "$program" | sed 's/^fuzz_//')")
    done
  fi
  if [ ${#names[@]} -eq 0 ]; then
    echo "run.sh: no fuzz_* harness in $build (configure with CXX=clang++ -DFUZZ=ON)" >&2
    exit 2
  fi

  work="$(mktemp -d "${TMPDIR:-/tmp}/fuzzrun.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  crashes="$build/fuzz-crashes"
  mkdir -p "$crashes"

  pids=()
  local name i failed=0
  for name in "${names[@]}"; do start "$name" || exit 2; done
  for i in "${!names[@]}"; do
    report "${names[$i]}" "${pids[$i]}" || failed=1
  done
  exit "$failed"
}

main "$@"
exit
