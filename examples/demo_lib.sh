# What the demos share: a private scratch folder that goes at every exit, Ctrl+C and signals
# included, unless the demo keeps it. Source it, then call demo_scratch NAME.

# demo_scratch NAME: sets DIR to a new private folder (NAME.XXXXXX under TMPDIR); at exit it
# calls the demo's demo_keep, which returns 0 when the folder is to stay, and removes the folder
# otherwise. An interruption exits with 128 + the signal's number, so the folder goes then too.
demo_scratch() {
  DIR="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")"
  trap 'demo_keep || rm -rf "$DIR"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
}
