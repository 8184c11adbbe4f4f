#!/usr/bin/env python3
"""Runs the real programs as a user runs them and sets their CPU time against floors.

Every run of a program is a child whose standard output and standard error are a pseudo-
terminal of 80 x 25, with the delay tick at 0 and the printer going to a real file; the CPU
time (user + system) of the child comes from wait4. Children are started with posix_spawn, so
that their CPU time is their own. One round runs every case once, the runs of a case side by
side; a first round, not counted, warms the caches and keeps what the floors need. Every
figure is the median over the rounds.

The answers reach the program in one of two forms (--form):
  piped  (the default) a scripted run: standard input is a pipe that holds every answer
         before the program starts (its end closed), as in `katuvc < answers`; the terminal
         is left as the system made it (the programs put it in raw mode only when it is
         their standard input).
  typed  standard input is the pty too, and each answer is typed only once its prompt shows
         (the analysers drop keys typed ahead), so that every prompt costs a sleep and a
         wake-up of the program.

The floor of a run is floor_bench, a C program (no C++ runtime starts) that reads the same
input, writes the bytes the program wrote in its first run of this form and takes the same
answers at the same places, the same way: typed, its terminal output in one write per
stretch between two answers, each answer read as it is typed; piped, its answers read from
the pipe in blocks as the program reads them and its terminal output gathered and written
64 KiB at a time (and before a read that would wait). Its files go out in one write each.

  capacity  KATUVC at capacity (3,299 records on 300 disks, printer on, every step, full
            sort) beside its floor and beside `LC_ALL=C sort` of the listing.
            Target: KATUVC at most 3 x the floor.
  editions  KATUVC and KATUVB on the same 999 records, the same run.
            Target: KATUVC at most 1.05 x KATUVB.
  tolix     TOLIX on programs of many distinct names, whose 1,999-entry table runs out of
            space at about line 4,500, so that every later line brings the OUT OF SPACE menu,
            answered C; at 5,000, 10,000 and 20,000 lines, each beside
            `tr -cs A-Za-z0-9 '\\n' | LC_ALL=C sort | uniq -c` on the same file (in the POSIX
            locale) and beside its floor; and the cost of each further 1,000 lines between
            two lengths. Beside them, TOLIX on a 5,000-line program whose table stays short of
            full (no menu), for the scan alone.
            Targets: at most the pipeline at every length, and linear growth (the last step's
            cost per line at most 1.5 x the first's).
  nul       2 GiB of NUL bytes (a sparse file) as KATUVC's listing and as TOLIX's source,
            beside `cat FILE >/dev/null`. Target: each at most 2 x cat.
  version   `katuvc --version` beside /bin/true, no terminal, 10 pairs a round.
            Target: at most 1.5 x /bin/true.
  kstream   katuva --check and --import, which read their files as a stream, on the 2 GiB of
            NUL bytes beside `cat FILE >/dev/null`; --check on a 256 MiB listing of katuva's
            own lines and on 40,000 disks with a finding each, beside cat of them. Target: each
            on the NUL bytes at most 3 x cat.

Usage: real_bench.py BUILD_DIR [--rounds N] [--before DIR] [--only CASE,...]
                     [--tolix-lines N,...] [--form piped|typed] [--wrap COMMAND]
  --before DIR       also runs the katuvc, katuvb and tolix of DIR in the same rounds, for a
                     comparison of two builds (before and after).
  --only CASE,...    runs only these cases (capacity, editions, tolix, nul, version,
                     kstream).
  --tolix-lines N,.. the lengths of the full-table TOLIX programs (default 5000,10000,20000).
  --form FORM        how the answers reach the programs and the floors: piped (default) or
                     typed (see above).
  --wrap COMMAND     starts every run of katuvc, katuvb and tolix under COMMAND (split as a
                     shell splits words), for a profile of the real runs, such as
                     --wrap 'perf record -g -o /tmp/tolix.perf --' or
                     --wrap 'valgrind --tool=callgrind --callgrind-out-file=/tmp/cg.%p';
                     the figures then include the wrapper and mean nothing.
"""

import argparse
import errno
import fcntl
import os
import re
import select
import shlex
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

CURSOR_SHOW = b"\x1b[?25h"
ESCAPE = re.compile(rb"\x1b(\[[0-9;?]*[ -/]*[@-~]|[@-Z\\-_])")
CASES = ["capacity", "editions", "tolix", "nul", "version", "kstream"]


class RunError(Exception):
    pass


def visible_text(raw):
    """The characters of terminal output without its control sequences."""
    return ESCAPE.sub(b"", raw)


class PtyRun:
    """What run_on_pty saw: the child's CPU seconds, the number of bytes it wrote to the
    terminal (and the bytes themselves when asked to keep them), the offsets into them at which
    an answer was typed, and how many of those were the standing answer."""

    def __init__(self, cpu, term_bytes, kept, answered_at, standing):
        self.cpu = cpu
        self.term_bytes = term_bytes
        self.kept = kept
        self.answered_at = answered_at
        self.standing = standing


def cursor_left_at(row, col):
    """Output whose cursor was last placed at row, col and then only shown, not moved: a
    prompt waiting there with nothing typed yet (the echo of a typed key moves it on)."""
    return re.compile(rb"\x1b\[%d;%dH(?:\x1b\[[0-9;?]*[A-Za-z])*\Z" % (row, col))


def read_pty(fd):
    """What the pty's master side holds (up to 64 KiB); b"" once the program's side is closed
    (the kernel then answers EIO)."""
    try:
        return os.read(fd, 1 << 16)
    except OSError as e:
        if e.errno != errno.EIO:
            raise
        return b""


def run_on_pty(argv, cwd, env, answers, standing=None, keep=False, timeout=600):
    """Runs argv on a fresh 80 x 25 pty in cwd. answers: (fragment, text) pairs; text and
    Return are typed once the output since the last answer shows fragment and ends with the
    cursor shown (the program waits at a prompt). After them, standing (when given) is a
    (row, column, text) triple: text and Return are typed at every further prompt whose
    input starts at that row and column (a redrawn menu need not send its text again, so the
    cursor tells). keep: keep the terminal bytes."""
    fd, slave = os.openpty()
    try:
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        # A session of its own, whose controlling terminal the pty becomes when it is opened.
        pid = spawn(argv, cwd, env, [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                                     (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)],
                    setsid=True)
    except BaseException:
        os.close(fd)
        raise
    finally:
        os.close(slave)
    pending = list(answers)
    standing_at = cursor_left_at(standing[0], standing[1]) if standing else None
    since = bytearray()
    kept = bytearray()
    total = 0
    answered_at = []
    typed = 0
    deadline = time.monotonic() + timeout
    try:
        while True:
            if time.monotonic() > deadline:
                raise RunError("%s: timed out waiting for %s" % (
                    argv[0], "the prompt %r" % pending[0][0] if pending else
                    "its end or a prompt with the cursor placed at row %d, column %d"
                    % standing[:2] if standing else "its end"))
            ready, _, _ = select.select([fd], [], [], 1.0)
            if not ready:
                continue
            data = read_pty(fd)
            if not data:
                break
            total += len(data)
            if keep:
                kept += data
            if not pending and standing is None:
                continue
            since += data
            if not since.endswith(CURSOR_SHOW):
                continue
            if pending:
                fragment, text = pending[0]
                if fragment.encode() not in visible_text(bytes(since)):
                    continue
                pending.pop(0)
            else:
                if not standing_at.search(since):
                    continue
                text = standing[2]
                typed += 1
            os.write(fd, text.encode() + b"\r")
            answered_at.append(total)
            since = bytearray()
    except BaseException:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        raise
    finally:
        os.close(fd)
    _, status, usage = os.wait4(pid, 0)
    if pending:
        raise RunError("%s ended before the prompt %r" % (argv[0], pending[0][0]))
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        raise RunError("%s ended with status %r" % (argv[0], status))
    return PtyRun(usage.ru_utime + usage.ru_stime, total, bytes(kept), answered_at, typed)


def run_piped(argv, cwd, env, answers, keep=False, timeout=600):
    """Runs argv with standard output and standard error on a fresh 80 x 25 pty (its
    controlling terminal) and standard input a pipe that holds answers (texts, each followed
    by Return) and then ends. keep: keep the terminal bytes. The run's answered_at and
    standing are left for prompts_in to find in the kept bytes."""
    fd, slave = os.openpty()
    rd, wr = os.pipe()
    try:
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        pid = spawn(argv, cwd, env, [(os.POSIX_SPAWN_OPEN, 1, os.ttyname(slave), os.O_RDWR, 0),
                                     (os.POSIX_SPAWN_DUP2, 1, 2), (os.POSIX_SPAWN_DUP2, rd, 0)],
                    setsid=True)
    except BaseException:
        os.close(fd)
        os.close(wr)
        raise
    finally:
        os.close(slave)
        os.close(rd)
    feed = memoryview("".join(text + "\r" for text in answers).encode())
    os.set_blocking(wr, False)
    kept = bytearray()
    total = 0
    deadline = time.monotonic() + timeout
    try:
        while True:
            if time.monotonic() > deadline:
                raise RunError("%s: timed out waiting for its end" % argv[0])
            if wr >= 0 and not feed:
                os.close(wr)
                wr = -1
            ready, writable, _ = select.select([fd], [wr] if wr >= 0 else [], [], 1.0)
            if writable:
                try:
                    feed = feed[os.write(wr, feed):]
                except BrokenPipeError:  # the program ended without reading every answer
                    feed = feed[:0]
            if not ready:
                continue
            data = read_pty(fd)
            if not data:
                break
            total += len(data)
            if keep:
                kept += data
    except BaseException:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        raise
    finally:
        os.close(fd)
        if wr >= 0:
            os.close(wr)
    _, status, usage = os.wait4(pid, 0)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        raise RunError("%s ended with status %r" % (argv[0], status))
    return PtyRun(usage.ru_utime + usage.ru_stime, total, bytes(kept), None, None)


def prompts_in(raw, answers, standing=None):
    """Where the program of a run waited for its answers, found in its terminal bytes raw as
    run_on_pty finds them while it types: after output that shows an answer's fragment and
    ends with the cursor shown; after those, each prompt left at the standing answer's row and
    column. Returns (the offsets after which an answer was taken, how many of them were the
    standing answer, the fragments never shown)."""
    pending = list(answers)
    standing_at = cursor_left_at(standing[0], standing[1]) if standing else None
    offsets = []
    typed = 0
    since = 0  # where the output since the last answer starts
    pos = 0
    while True:
        i = raw.find(CURSOR_SHOW, pos)
        if i < 0:
            break
        end = i + len(CURSOR_SHOW)
        frame = pos  # the output since the cursor was last shown
        pos = end
        if pending:
            if pending[0][0].encode() not in visible_text(raw[since:end]):
                continue
            pending.pop(0)
        elif standing_at is not None:
            if not standing_at.search(raw, max(since, frame), end):
                continue
            typed += 1
        else:
            break
        offsets.append(end)
        since = end
    return offsets, typed, [fragment for fragment, _ in pending]


def run_plain(argv, cwd, env, statuses=(0,)):
    """Runs argv (no terminal, input from and output to /dev/null, standard error too) and
    returns its CPU seconds, its waited-for children included; an exit status not in statuses
    is an error."""
    pid = spawn(argv, cwd, env, [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDWR, 0),
                                 (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)])
    _, status, usage = os.wait4(pid, 0)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) not in statuses:
        raise RunError("%s ended with status %r" % (argv[0], status))
    return usage.ru_utime + usage.ru_stime


def spawn(argv, cwd, env, file_actions, setsid=False):
    """Starts argv (looked up in PATH) in cwd with posix_spawn and returns its process id.
    The child shares the bench's memory until it starts the program, so its CPU time is the
    program's own; a child of fork would also pay for the copy of this Python process that
    its exec tears down (about 1.5 ms here, more than /bin/true costs)."""
    here = os.getcwd()
    os.chdir(cwd)
    try:
        return os.posix_spawnp(argv[0], argv, env, file_actions=file_actions, setsid=setsid)
    except OSError as e:
        raise RunError("%s: %s" % (argv[0], e.strerror))
    finally:
        os.chdir(here)


# --- inputs ----------------------------------------------------------------------------------


def file_line(n):
    """File n of a pool of 400, so that many files turn up on several disks."""
    exts = ["COM", "EXE", "DOC", "BAS", "TXT", "WKS"]
    return "FILE%04d %s %8d  %2d-%02d-85  %2d:%02d%s" % (
        n, exts[n % 6], (n * 7919) % 200000, n % 12 + 1, n % 28 + 1, n % 12 + 1, n % 60,
        "a" if n % 2 else "p")


def listing(records):
    """A directory listing of exactly `records` records: disks of a header, 9 files and a
    summary line, the last disk holding what remains (3299 records: 300 disks)."""
    lines = []
    left, disk = records, 0
    while left > 0:
        size = 11 if left >= 11 + 3 or left == 11 else left
        files = size - 2
        disk += 1
        lines += ["", " Volume in drive A is DISK%04d" % disk, " Directory of  A:\\", ""]
        lines += [file_line((disk * 7 + i * 13) % 400) for i in range(1, files + 1)]
        lines.append("%9d File(s)  %8d bytes free" % (files, (disk * 4099) % 360000))
        left -= size
    return "".join(line + "\r\n" for line in lines)


class Lcg:
    """A small fixed pseudo-random sequence, so that every run gets the same programs."""

    def __init__(self, seed):
        self.seed = seed

    def below(self, r):
        self.seed = (self.seed * 1103515245 + 12345) & 0xFFFFFFFF
        return (self.seed >> 8) % r


KEYWORDS = ["PRINT", "IF", "THEN", "GOTO", "GOSUB", "FOR", "NEXT", "LET", "INPUT", "DIM",
            "RETURN", "AND", "OR", "STEP", "TO", "REM", "DATA", "READ", "ON", "LOCATE"]


def name(i):
    return chr(ord("A") + i % 26) + chr(ord("A") + i // 26 % 26) + str(i // 676)


def program(lines):
    """A BASIC program of `lines` lines whose words nearly fill TOLIX's table at 5,000 lines
    (1,996 entries, no loss): two keywords, three names, an array and a jump on every line."""
    rnd = Lcg(12345)
    out = []
    for n in range(1, lines + 1):
        s = "%d %s " % (10 * n, KEYWORDS[rnd.below(20)])
        s += name(rnd.below(1180)) + "=" + name(rnd.below(1180)) + "+" + name(rnd.below(1180))
        s += ":" + name(rnd.below(60)) + "(I)=" + str(rnd.below(40)) + " "
        s += KEYWORDS[rnd.below(20)] + " " + str(10 * (rnd.below(8) + 1))
        out.append(s + "\r\n")
    return "".join(out)


# Names of the full-table programs: two letters and a number, never beginning with D or E (a
# word that could read as a number) and always shorter than 8 characters.
NAME_LETTERS = "ABCFGHIJKLMNOPQRSTUVWXYZ"


def distinct_name(k):
    return NAME_LETTERS[k % 24] + NAME_LETTERS[k // 24 % 24] + str(k // 576)


FRESH_PER_LINE = 0.22  # new names per line: the table runs out at about line 4,500


def full_program(lines):
    """A BASIC program of `lines` lines that keeps bringing new names (one line in four
    assigns one), beside keywords, names used before, arrays and jumps, so that TOLIX's table
    runs out of space at about line 4,500. Returns (text, number of the line whose word was
    the first not recorded, as the table itself works it out)."""
    rnd = Lcg(2024)
    names = 0
    out = []
    table = {}  # key: references in the key's newest entry
    entries = 0
    first_loss = None
    for n in range(1, lines + 1):
        if names == 0 or rnd.below(1000) < FRESH_PER_LINE * 1000:
            target = distinct_name(names)
            names += 1
        else:
            target = distinct_name(rnd.below(names))
        a, b = distinct_name(rnd.below(names)), distinct_name(rnd.below(names))
        arr = "AR%d" % rnd.below(50)
        k1, k2 = KEYWORDS[rnd.below(20)], KEYWORDS[rnd.below(20)]
        small, jump = rnd.below(9) + 1, 10 * (rnd.below(200) + 1)
        words = [k1, target, a, b, str(small), k2, arr + "*", "I", "GOTO", str(jump)]
        out.append("%d %s %s=%s+%s*%d:%s %s(I) GOTO %d\r\n"
                   % (10 * n, k1, target, a, b, small, k2, arr, jump))
        for word in words:
            key = ("number", int(word)) if word.isdigit() else ("text", word[:8])
            if key in table and table[key] < 40:
                table[key] += 1
            elif entries < 1999:
                table[key] = 1
                entries += 1
            elif first_loss is None:
                first_loss = n
    return "".join(out), first_loss


def tolix_menus(lines, first_loss):
    """The OUT OF SPACE menus of a run: one on every line after the first loss."""
    return 0 if first_loss is None else lines - first_loss


NUL_BYTES = 2 << 30  # 2 GiB


def make_sparse(path, size):
    """A file of size NUL bytes that takes no room on disk (a hole)."""
    with open(path, "wb") as f:
        f.truncate(size)


# --- the runs --------------------------------------------------------------------------------


def analyser_answers(katuvc):
    answers = [("start", ""), ("name", "")]
    if katuvc:
        answers.append(("SORT", ""))
    answers += [("printer", "Y"), ("value", ""), ("combinations", "Y"), ("duplicate", "Y"),
                ("disks", "Y"), ("sort", "Y"), ("Field", "")]
    return answers


TOLIX_ANSWERS = [("start", ""), ("constants", "N"), ("INPUT", "PROG.BAS"), ("RETURN", "")]
HALT_ANSWER = (16, 30, "C")  # the halt menu's input starts at row 16, column 30: continue
PIPELINE = "tr -cs A-Za-z0-9 '\\n' < %s | LC_ALL=C sort | uniq -c > /dev/null"
VERSION_PAIRS = 10  # runs of --version and of /bin/true a round


class Bench:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.before = os.path.abspath(args.before) if args.before else None
        self.rounds = args.rounds
        self.cases = args.only
        self.tolix_lines = args.tolix_lines
        self.wrap = shlex.split(args.wrap) if args.wrap else []
        self.form = args.form
        self.root = tempfile.mkdtemp(prefix="real_bench_")
        self.samples = {}
        self.counting = False
        self.facts = {}  # what the warm-up round learnt: bytes written, menus answered
        self.round = 0

    # --- helpers ---

    def folder(self, label, files):
        path = os.path.join(self.root, label)
        os.makedirs(path, exist_ok=True)
        for file_name, text in files.items():
            with open(os.path.join(path, file_name), "w", newline="") as f:
                f.write(text)
        return path

    def env(self, cwd):
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": cwd, "TERM": "xterm",
                "LC_ALL": "C.UTF-8", "DOS_TICK_MS": "0",
                "DOS_LPT1": os.path.join(cwd, "LPT1.PRN"), "DOS_DRIVE_C": cwd}

    def plain_env(self):
        """The tools' environment: the POSIX locale, as a script gets it."""
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}

    def note(self, key, seconds):
        if self.counting:
            self.samples.setdefault(key, []).append(seconds)

    def builds(self, turns=True):
        """This build and the one before; in a round (turns), the first of them by turns:
        whichever runs first in a round was measured up to 7 % cheaper than the same binary run
        second."""
        pair = [("", self.build)] + ([("before ", self.before)] if self.before else [])
        return pair[::-1] if turns and self.round % 2 == 1 else pair

    def program(self, bdir, name_):
        return self.wrap + [os.path.join(bdir, name_)]

    def remove(self, cwd, *names):
        for file_name in names:
            if os.path.exists(os.path.join(cwd, file_name)):
                os.remove(os.path.join(cwd, file_name))

    def run_program(self, argv, cwd, answers, standing=None, menus=0, keep=False):
        """One run of argv in cwd in the bench's form, with answers (fragment, text) and, with
        standing, menus further prompts answered standing[2]. In the piped form the kept bytes
        tell where the program waited (always kept when there are menus to count)."""
        if self.form == "typed":
            return run_on_pty(argv, cwd, self.env(cwd), answers, standing, keep=keep)
        texts = [text for _, text in answers] + ([standing[2]] * menus if standing else [])
        run = run_piped(argv, cwd, self.env(cwd), texts, keep=keep or standing is not None)
        run.answered_at, run.standing, unshown = prompts_in(run.kept, answers, standing)
        if unshown and keep:
            raise RunError("%s ended before the prompt %r" % (argv[0], unshown[0]))
        return run

    def analyser(self, key, argv, cwd, katuvc, keep=False):
        self.remove(cwd, "LPT1.PRN", "RAMLIST.TEM")
        run = self.run_program(argv, cwd, analyser_answers(katuvc), keep=keep)
        self.note(key, run.cpu)
        return run

    def tolix(self, key, argv, cwd, menus=None, keep=False):
        run = self.run_program(argv, cwd, TOLIX_ANSWERS, HALT_ANSWER if menus is not None else None,
                       menus or 0, keep=keep)
        self.note(key, run.cpu)
        if menus is not None and run.standing != menus:
            raise RunError("%s in %s: %d OUT OF SPACE menus answered, %d expected"
                           % (argv[-1], cwd, run.standing, menus))
        return run

    def plain(self, key, argv, cwd, statuses=(0,)):
        self.note(key, run_plain(argv, cwd, self.plain_env(), statuses))

    def keep_for_floor(self, cwd, run, input_name, files):
        """Keeps what the first run of this build in cwd wrote, for the floor to write again:
        the terminal bytes, where it waited for answers, and its files (names as the program
        wrote them, and as the floor writes them). Returns the floor's command line."""
        with open(os.path.join(cwd, "KEPT.SCR"), "wb") as f:
            f.write(run.kept)
        with open(os.path.join(cwd, "KEPT.ANS"), "w") as f:
            f.write("".join("%d\n" % at for at in run.answered_at))
        argv = [os.path.join(self.build, "floor_bench"), input_name, "KEPT.SCR", "KEPT.ANS"]
        for written, again in files:
            os.replace(os.path.join(cwd, written), os.path.join(cwd, "KEPT." + again))
            argv += ["KEPT." + again, "FLOOR." + again]
        self.facts[cwd] = [os.path.getsize(os.path.join(cwd, input_name)), len(run.kept),
                           len(run.answered_at)] + [
                               os.path.getsize(os.path.join(cwd, "KEPT." + again))
                               for _, again in files]
        return argv

    def floor(self, key, cwd, answers, standing=None):
        """The floor of the run kept in cwd, with the same answers (no old file to truncate,
        as for the programs)."""
        self.remove(cwd, *[name for name in os.listdir(cwd) if name.startswith("FLOOR.")])
        menus = self.facts[cwd][2] - len(answers)
        if self.form == "typed":
            run = run_on_pty(self.floors[cwd], cwd, self.env(cwd), answers, standing)
        else:
            texts = [text for _, text in answers] + ([standing[2]] * menus if standing else [])
            run = run_piped(self.floors[cwd], cwd, self.env(cwd), texts)
        self.note(key, run.cpu)

    # --- the inputs ---

    def prepare(self):
        self.floors = {}  # folder: the command line of the floor of its kept run
        if "capacity" in self.cases:
            self.full = self.folder("capacity", {"LIST.TEM": listing(3299)})
        if "editions" in self.cases:
            self.small = self.folder("editions", {"LIST.TEM": listing(999)})
        if "tolix" in self.cases:
            self.near = self.folder("tolix_near", {"PROG.BAS": program(5000)})
            self.progs = {}
            for n in self.tolix_lines:
                text, first_loss = full_program(n)
                self.progs[n] = (self.folder("tolix%d" % n, {"PROG.BAS": text}),
                                 tolix_menus(n, first_loss))
                self.facts["first loss"] = first_loss
        if "nul" in self.cases:
            # One file under both names: reading a hole fills the page cache with zeros, and
            # one 2 GiB file cached is enough.
            self.nul = self.folder("nul", {})
            make_sparse(os.path.join(self.nul, "LIST.TEM"), NUL_BYTES)
            os.link(os.path.join(self.nul, "LIST.TEM"), os.path.join(self.nul, "PROG.BAS"))
        if "kstream" in self.cases:
            # The NUL bytes again (a link when the nul case made them), and a listing of 256 MiB:
            # the 3,299-record listing of the capacity case over and over.
            self.kstream = self.folder("kstream", {})
            nul = os.path.join(self.kstream, "NUL.TEM")
            if "nul" in self.cases:
                os.link(os.path.join(self.nul, "LIST.TEM"), nul)
            else:
                make_sparse(nul, NUL_BYTES)
            block = listing(3299).encode("latin-1")
            with open(os.path.join(self.kstream, "BIG.TEM"), "wb") as f:
                for _ in range((256 << 20) // len(block) + 1):
                    f.write(block)
            # 40,000 disks, each with a finding (a size with thousands separators)
            with open(os.path.join(self.kstream, "MANY.TEM"), "wb") as f:
                for d in range(40000):
                    f.write(b"\r\n Volume in drive A is D%d\r\n Directory of  A:\\\r\n\r\n"
                            b"BIG      DAT  1,234,567  05-06-90  07:08a\r\n"
                            b"        1 File(s)          354304 bytes free\r\n" % d)

    # --- one round of each case ---

    def round_capacity(self):
        cwd = self.full
        for tag, bdir in self.builds():
            keep = not tag and cwd not in self.floors
            run = self.analyser(tag + "katuvc 3299", self.program(bdir, "katuvc"), cwd, True,
                                keep=keep)
            if keep:
                self.floors[cwd] = self.keep_for_floor(
                    cwd, run, "LIST.TEM", [("RAMLIST.TEM", "WRK"), ("LPT1.PRN", "PRN")])
        self.floor("floor 3299", cwd, analyser_answers(True))
        self.plain("sort 3299", ["/usr/bin/env", "LC_ALL=C", "sort", "LIST.TEM"], cwd)

    def round_editions(self):
        # The editions take turns at running first too: the first of a build's two runs follows
        # the other build's, another binary, and was measured up to 20 % dearer for it. They
        # turn every second round, the builds every round, so that over four rounds each
        # edition of each build follows the other build once.
        editions = [("katuvc", True), ("katuvb", False)]
        if (self.round // 2) % 2 == 1:
            editions.reverse()
        for tag, bdir in self.builds():
            for name_, katuvc in editions:
                self.analyser(tag + name_ + " 999", self.program(bdir, name_), self.small, katuvc)

    def round_tolix(self):
        for tag, bdir in self.builds():
            self.tolix(tag + "tolix near", self.program(bdir, "tolix"), self.near)
        self.plain("pipeline near", ["/bin/sh", "-c", PIPELINE % "PROG.BAS"], self.near)
        for n in self.tolix_lines:
            cwd, menus = self.progs[n]
            for tag, bdir in self.builds():
                keep = not tag and cwd not in self.floors
                run = self.tolix(tag + "tolix %d" % n, self.program(bdir, "tolix"), cwd, menus,
                                 keep=keep)
                if keep:
                    self.floors[cwd] = self.keep_for_floor(cwd, run, "PROG.BAS",
                                                           [("PROG.XRF", "XRF")])
            self.floor("floor %d" % n, cwd, TOLIX_ANSWERS, HALT_ANSWER)
            self.plain("pipeline %d" % n, ["/bin/sh", "-c", PIPELINE % "PROG.BAS"], cwd)

    def round_nul(self):
        for tag, bdir in self.builds():
            self.analyser(tag + "katuvc nul", self.program(bdir, "katuvc"), self.nul, True)
            self.tolix(tag + "tolix nul", self.program(bdir, "tolix"), self.nul)
        self.plain("cat nul", ["/bin/cat", "LIST.TEM"], self.nul)

    def round_kstream(self):
        # --check finds where the analysers stop in BIG.TEM (status 1); --import finds no
        # listing in the NUL bytes (status 1)
        for tag, bdir in self.builds():
            katuva = os.path.join(bdir, "katuva")
            if not os.path.exists(katuva):
                continue
            self.plain(tag + "katuva check nul", [katuva, "--check", "NUL.TEM"], self.kstream)
            self.plain(tag + "katuva import nul",
                       [katuva, "--import", "NUL.TEM", "-o", "OUT.TEM"], self.kstream, (1,))
            self.plain(tag + "katuva check big", [katuva, "--check", "BIG.TEM"], self.kstream,
                       (0, 1))
            self.plain(tag + "katuva check many", [katuva, "--check", "MANY.TEM"], self.kstream,
                       (1,))
        self.plain("cat knul", ["/bin/cat", "NUL.TEM"], self.kstream)
        self.plain("cat big", ["/bin/cat", "BIG.TEM"], self.kstream)
        self.plain("cat many", ["/bin/cat", "MANY.TEM"], self.kstream)

    def round_version(self):
        for _ in range(VERSION_PAIRS):
            for tag, bdir in self.builds():
                self.plain(tag + "version", self.program(bdir, "katuvc") + ["--version"],
                           self.root)
            self.plain("true", ["/bin/true"], self.root)

    def run(self):
        self.prepare()
        for r in range(self.rounds + 1):
            self.round = r
            self.counting = r > 0
            sys.stderr.write("round %d of %d%s\n"
                             % (r, self.rounds, " (warm-up, not counted)" if r == 0 else ""))
            for case in CASES:
                if case in self.cases:
                    getattr(self, "round_" + case)()

    # --- the report ---

    def ms(self, key):
        return statistics.median(self.samples[key]) * 1000.0

    def report(self):
        print("Real runs on a pty, DOS_TICK_MS=0, printer to a file; CPU (user + system) of "
              "the child\nfrom wait4, median of %d interleaved rounds; answers %s."
              % (self.rounds, "from a pipe (piped)" if self.form == "piped"
                 else "typed at each prompt (typed)"))
        rows = []  # (case, reference text, key of the program, reference ms, target, judged)
        if "capacity" in self.cases:
            read, term, answers, work, printer = self.facts[self.full]
            print("\nKATUVC at capacity (3,299 records, 300 disks, every step, printer on, full "
                  "sort):\n  reads %d bytes; writes work file %d, printer %d, terminal %d bytes; "
                  "%d answers" % (read, work, printer, term, answers))
            print("  %-40s %9.2f ms" % ("C floor of the run (floor_bench)", self.ms("floor 3299")))
            print("  %-40s %9.2f ms" % ("LC_ALL=C sort of the listing", self.ms("sort 3299")))
            rows.append(("KATUVC at capacity / C floor", "floor", "katuvc 3299",
                         self.ms("floor 3299"), 3.0, True))
        if "editions" in self.cases:
            rows.append(("KATUVC / KATUVB at 999 records", "katuvb", "katuvc 999",
                         None, 1.05, True))
        if "tolix" in self.cases:
            first_loss = self.facts["first loss"]
            print("\nTOLIX, full table: the table runs out at %s; an OUT OF SPACE menu on "
                  "every later\nline, answered C. The C floor of each run writes "
                  "the same bytes and\ntakes the same answers:"
                  % ("line %d" % first_loss if first_loss else "no line of these lengths"))
            for n in self.tolix_lines:
                cwd, menus = self.progs[n]
                read, term, answers, report = self.facts[cwd]
                print("  %5d lines: reads %d bytes; writes report %d, terminal %d bytes; %d menus"
                      % (n, read, report, term, menus))
                print("  %5s        C floor %9.2f ms, %.2f x the pipeline (%.2f ms)"
                      % ("", self.ms("floor %d" % n),
                         self.ms("floor %d" % n) / self.ms("pipeline %d" % n),
                         self.ms("pipeline %d" % n)))
            rows.append(("TOLIX 5,000 lines, table not full / pipeline", "pipeline",
                         "tolix near", self.ms("pipeline near"), None, False))
            for n in self.tolix_lines:
                rows.append(("TOLIX full table, %d lines / pipeline" % n, "pipeline",
                             "tolix %d" % n, self.ms("pipeline %d" % n), 1.0, True))
                rows.append(("TOLIX full table, %d lines / C floor" % n, "floor",
                             "tolix %d" % n, self.ms("floor %d" % n), None, False))
        if "nul" in self.cases:
            for prog in ("katuvc", "tolix"):
                rows.append(("%s, 2 GiB of NUL bytes / cat" % prog.upper(), "cat",
                             "%s nul" % prog, self.ms("cat nul"), 2.0, True))
        if "version" in self.cases:
            rows.append(("katuvc --version / /bin/true", "/bin/true", "version",
                         self.ms("true"), 1.5, True))
        if "kstream" in self.cases:
            rows.append(("katuva --check, 2 GiB of NUL bytes / cat", "cat", "katuva check nul",
                         self.ms("cat knul"), 3.0, True))
            rows.append(("katuva --import, 2 GiB of NUL bytes / cat", "cat",
                         "katuva import nul", self.ms("cat knul"), 3.0, True))
            rows.append(("katuva --check, 256 MiB listing / cat", "cat", "katuva check big",
                         self.ms("cat big"), None, False))
            rows.append(("katuva --check, 40,000 findings / cat", "cat",
                         "katuva check many", self.ms("cat many"), None, False))
        verdicts = []
        header = "  %-46s %-10s %9s %9s %7s %7s  %s" % ("case", "beside", "beside ms", "ms",
                                                        "ratio", "target", "met")
        for tag, _ in self.builds(turns=False):
            print("\n%s:" % ("this build" if not tag else "before (%s)" % self.before))
            print(header)
            for case, beside, key, ref, target, judged in rows:
                if tag + key not in self.samples:
                    continue  # a program the build being compared lacks
                prog = self.ms(tag + key)
                if ref is None:  # the editions: KATUVB of the same build
                    ref = self.ms(tag + "katuvb 999")
                ratio = prog / ref
                met = ("yes" if ratio <= target else "NO") if target else "-"
                print("  %-46s %-10s %9.2f %9.2f %7.2f %7s  %s"
                      % (case, beside, ref, prog, ratio,
                         "<= %.4g" % target if target else "-", met))
                if judged and not tag:
                    verdicts.append((case, met == "yes"))
            if "tolix" in self.cases and len(self.tolix_lines) > 1:
                ok = self.growth(tag)
                if not tag and ok is not None:
                    verdicts.append(("TOLIX full table grows linearly", ok))
        print("\nTargets met by this build: %d of %d%s"
              % (sum(ok for _, ok in verdicts), len(verdicts),
                 "".join("\n  not met: %s" % case for case, ok in verdicts if not ok)))

    def growth(self, tag):
        """Prints the cost of each further 1,000 lines between two lengths of the full-table
        programs; True when the last step costs at most 1.5 x the first per line, None when
        there is only one step (two lengths)."""
        marginal = []
        last_n = None
        for n in self.tolix_lines:
            t = self.ms(tag + "tolix %d" % n)
            if last_n is not None:
                step = (t - self.ms(tag + "tolix %d" % last_n)) / (n - last_n) * 1000
                marginal.append(step)
                print("  TOLIX full table, %5d to %5d lines: %7.2f ms per 1,000 further lines"
                      % (last_n, n, step))
            last_n = n
        if len(marginal) < 2:
            return None
        growth = marginal[-1] / marginal[0] if marginal[0] > 0 else float("inf")
        ok = growth <= 1.5
        print("  %-46s %-10s %9s %9s %7.2f %7s  %s"
              % ("TOLIX full table: last step / first step", "", "", "", growth, "<= 1.5",
                 "yes" if ok else "NO"))
        return ok

    def clean(self):
        shutil.rmtree(self.root, ignore_errors=True)


def number_list(text):
    values = sorted(int(v) for v in text.split(","))
    if not values or values[0] < 1:
        raise argparse.ArgumentTypeError("a list of line counts such as 5000,10000,20000")
    return values


def case_list(text):
    cases = text.split(",")
    for case in cases:
        if case not in CASES:
            raise argparse.ArgumentTypeError("cases are %s" % ", ".join(CASES))
    return cases


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter,
                                     usage=argparse.SUPPRESS)
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--before")
    parser.add_argument("--only", type=case_list, default=CASES)
    parser.add_argument("--tolix-lines", type=number_list, default=[5000, 10000, 20000])
    parser.add_argument("--form", choices=["piped", "typed"], default="piped")
    parser.add_argument("--wrap")
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    bench = Bench(args)
    try:
        bench.run()
        bench.report()
    except RunError as e:
        print("real_bench: %s" % e, file=sys.stderr)
        return 1
    finally:
        bench.clean()
    return 0


if __name__ == "__main__":
    sys.exit(main())
