#!/usr/bin/env python3
"""Runs the real programs as a user runs them and sets their CPU time against a floor.

Every run is a child on a pseudo-terminal of 80 x 25 with the delay tick at 0 and the printer
going to a real file; each answer is typed only once its prompt shows (the analysers drop keys
typed ahead), and the CPU time (user + system) of the child comes from wait4. The rounds are
interleaved and every figure is the median over the rounds.

  KATUVC at capacity (3299 records on 300 disks), printer on, every step, full sort, beside
      floor_bench reading the same listing and writing the same numbers of bytes to a work
      file, a printer file and the terminal, and beside `LC_ALL=C sort` of the listing.
  KATUVC and KATUVB on the same 999 records, the same run.
  TOLIX on a 5,000-line program near the table limit beside
      `tr -cs A-Za-z0-9 '\\n' | LC_ALL=C sort | uniq -c` on the same file.
  TOLIX on programs of 12,500 to 99,999 lines: the CPU time per 1,000 lines.

Usage: real_bench.py BUILD_DIR [--rounds N] [--before DIR]
  --before DIR  also runs the katuvc, katuvb and tolix of DIR in the same rounds, for a
                comparison of two builds.
"""

import argparse
import errno
import fcntl
import os
import pty
import re
import select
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


class RunError(Exception):
    pass


def visible_text(raw):
    """The characters of terminal output without its control sequences."""
    return ESCAPE.sub(b"", raw)


def run_on_pty(argv, cwd, env, answers, timeout=300):
    """Runs argv on a fresh 80 x 25 pty in cwd. answers: (fragment, text) pairs; text and
    Return are typed once the output since the last answer shows fragment and ends with the
    cursor shown (the program waits at a prompt). Returns (cpu seconds, terminal bytes)."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    pending = list(answers)
    since = bytearray()
    total = 0
    deadline = time.monotonic() + timeout
    try:
        while True:
            if time.monotonic() > deadline:
                raise RunError("%s: timed out waiting for %r" % (argv[0], pending[:1]))
            ready, _, _ = select.select([fd], [], [], 1.0)
            if not ready:
                continue
            try:
                data = os.read(fd, 1 << 16)
            except OSError as e:
                if e.errno != errno.EIO:
                    raise
                data = b""
            if not data:
                break
            total += len(data)
            if not pending:
                continue
            since += data
            fragment, text = pending[0]
            if since.endswith(CURSOR_SHOW) and fragment.encode() in visible_text(bytes(since)):
                os.write(fd, text.encode() + b"\r")
                pending.pop(0)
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
    return usage.ru_utime + usage.ru_stime, total


def run_plain(argv, cwd, env=None):
    """Runs argv (no terminal) and returns its CPU seconds, its waited-for children included."""
    pid = os.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            null = os.open(os.devnull, os.O_WRONLY)
            os.dup2(null, 1)
            os.execve(argv[0], argv, env or os.environ)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        raise RunError("%s ended with status %r" % (argv[0], status))
    return usage.ru_utime + usage.ru_stime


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


KEYWORDS = ["PRINT", "IF", "THEN", "GOTO", "GOSUB", "FOR", "NEXT", "LET", "INPUT", "DIM",
            "RETURN", "AND", "OR", "STEP", "TO", "REM", "DATA", "READ", "ON", "LOCATE"]


def name(i):
    return chr(ord("A") + i % 26) + chr(ord("A") + i // 26 % 26) + str(i // 676)


def program(lines):
    """A BASIC program of `lines` lines whose words nearly fill TOLIX's table at 5,000 lines
    (1,996 entries): two keywords, three names, an array and a jump on every line."""
    seed = 12345
    out = []

    def nxt(r):
        nonlocal seed
        seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
        return (seed >> 8) % r

    for n in range(1, lines + 1):
        s = "%d %s " % (10 * n, KEYWORDS[nxt(20)])
        s += name(nxt(1180)) + "=" + name(nxt(1180)) + "+" + name(nxt(1180))
        s += ":" + name(nxt(60)) + "(I)=" + str(nxt(40)) + " "
        s += KEYWORDS[nxt(20)] + " " + str(10 * (nxt(8) + 1))
        out.append(s + "\r\n")
    return "".join(out)


def long_program(lines):
    """A program of up to 99,999 lines that stays inside the table: every fourth line jumps to
    one of 100 lines, the others hold only delimiters after their number."""
    out = []
    for n in range(1, lines + 1):
        if n % 4 == 0:
            out.append("%d GOTO %d\r\n" % (n, 10 * (n % 100 + 1)))
        else:
            out.append("%d :=+-*\r\n" % n)
    return "".join(out)


# --- the runs --------------------------------------------------------------------------------


def analyser_answers(katuvc):
    answers = [("start", ""), ("name", "")]
    if katuvc:
        answers.append(("SORT", ""))
    answers += [("printer", "Y"), ("value", ""), ("combinations", "Y"), ("duplicate", "Y"),
                ("disks", "Y"), ("sort", "Y"), ("Field", "")]
    return answers


LONG_SIZES = [12500, 25000, 50000, 99999]
TOLIX_ANSWERS = [("start", ""), ("constants", "N"), ("INPUT", "PROG.BAS"), ("RETURN", "")]


class Bench:
    def __init__(self, build, before, rounds):
        self.build = os.path.abspath(build)
        self.before = os.path.abspath(before) if before else None
        self.rounds = rounds
        self.root = tempfile.mkdtemp(prefix="real_bench_")
        self.samples = {}
        self.bytes = {}

    def folder(self, label, files):
        path = os.path.join(self.root, label)
        os.makedirs(path, exist_ok=True)
        for file_name, text in files.items():
            with open(os.path.join(path, file_name), "w", newline="") as f:
                f.write(text)
        return path

    def env(self, cwd):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": cwd, "TERM": "xterm",
               "LC_ALL": "C.UTF-8", "DOS_TICK_MS": "0", "DOS_LPT1": os.path.join(cwd, "LPT1.PRN"),
               "DOS_DRIVE_C": cwd}
        return env

    def note(self, key, seconds):
        self.samples.setdefault(key, []).append(seconds)

    def analyser(self, key, binary, cwd, katuvc):
        for leftover in ("LPT1.PRN", "RAMLIST.TEM"):
            if os.path.exists(os.path.join(cwd, leftover)):
                os.remove(os.path.join(cwd, leftover))
        cpu, term = run_on_pty([binary], cwd, self.env(cwd), analyser_answers(katuvc))
        self.note(key, cpu)
        work = os.path.join(cwd, "RAMLIST.TEM")
        self.bytes[key] = (os.path.getsize(work) if os.path.exists(work) else 0,
                           os.path.getsize(os.path.join(cwd, "LPT1.PRN")), term)

    def tolix(self, key, binary, cwd):
        cpu, _ = run_on_pty([binary], cwd, self.env(cwd), TOLIX_ANSWERS)
        self.note(key, cpu)

    def builds(self):
        yield "", self.build
        if self.before:
            yield "before ", self.before

    def run(self):
        full = self.folder("capacity", {"LIST.TEM": listing(3299)})
        small = self.folder("small", {"LIST.TEM": listing(999)})
        prog = self.folder("tolix", {"PROG.BAS": program(5000)})
        sizes = LONG_SIZES
        longs = {n: self.folder("tolix%d" % n, {"PROG.BAS": long_program(n)}) for n in sizes}
        floor = os.path.join(self.build, "floor_bench")
        pipeline = ["/bin/sh", "-c",
                    "tr -cs A-Za-z0-9 '\\n' < PROG.BAS | LC_ALL=C sort | uniq -c > /dev/null"]
        for r in range(self.rounds):
            sys.stderr.write("round %d of %d\n" % (r + 1, self.rounds))
            for tag, bdir in self.builds():
                self.analyser(tag + "katuvc 3299", os.path.join(bdir, "katuvc"), full, True)
            work, printer, term = self.bytes["katuvc 3299"]
            cpu, _ = run_on_pty([floor, "LIST.TEM", "FLOOR.WRK", str(work), "FLOOR.PRN",
                                 str(printer), str(term)], full, self.env(full), [])
            self.note("floor 3299", cpu)
            self.note("sort 3299", run_plain(["/usr/bin/env", "LC_ALL=C", "sort", "LIST.TEM"],
                                             full))
            for tag, bdir in self.builds():
                self.analyser(tag + "katuvc 999", os.path.join(bdir, "katuvc"), small, True)
                self.analyser(tag + "katuvb 999", os.path.join(bdir, "katuvb"), small, False)
                self.tolix(tag + "tolix 5000", os.path.join(bdir, "tolix"), prog)
            self.note("pipeline 5000", run_plain(pipeline, prog))
            for n in sizes:
                for tag, bdir in self.builds():
                    self.tolix(tag + "tolix %d" % n, os.path.join(bdir, "tolix"), longs[n])

    def median(self, key):
        return statistics.median(self.samples[key])

    def report(self):
        ms = lambda key: self.median(key) * 1000.0
        print("Real runs on a pty, DOS_TICK_MS=0, printer to a file; CPU (user + system) of "
              "the child,\nmedian of %d interleaved rounds." % self.rounds)
        work, printer, term = self.bytes["katuvc 3299"]
        print("\nKATUVC at capacity (3299 records, 300 disks, every step, printer on, full "
              "sort):\n  work file %d bytes, printer %d bytes, terminal %d bytes"
              % (work, printer, term))
        print("  %-28s %8.2f ms" % ("floor (floor_bench)", ms("floor 3299")))
        print("  %-28s %8.2f ms" % ("LC_ALL=C sort of the listing", ms("sort 3299")))
        verdicts = []
        for tag, _ in self.builds():
            ratio = ms(tag + "katuvc 3299") / ms("floor 3299")
            print("  %-28s %8.2f ms  %5.1f x the floor (target at most 5)"
                  % (tag + "katuvc", ms(tag + "katuvc 3299"), ratio))
            if not tag:
                verdicts.append(("KATUVC at most 5 x the floor", ratio <= 5))
        print("\nKATUVC and KATUVB on the same 999 records (every step, printer on):")
        for tag, _ in self.builds():
            c, b = ms(tag + "katuvc 999"), ms(tag + "katuvb 999")
            print("  %-28s katuvc %8.2f ms  katuvb %8.2f ms  ratio %.2f (target at most 1.1)"
                  % (tag or "this build", c, b, c / b))
            if not tag:
                verdicts.append(("KATUVC within 1.1 x KATUVB", c / b <= 1.1))
        print("\nTOLIX on a 5,000-line program near the table limit:")
        print("  %-28s %8.2f ms" % ("tr | sort | uniq -c", ms("pipeline 5000")))
        for tag, _ in self.builds():
            ratio = ms(tag + "tolix 5000") / ms("pipeline 5000")
            print("  %-28s %8.2f ms  %5.2f x the pipeline (target below 1)"
                  % (tag + "tolix", ms(tag + "tolix 5000"), ratio))
            if not tag:
                verdicts.append(("TOLIX below the pipeline", ratio < 1))
        print("\nTOLIX by program length (one line in four with a jump); the cost of each further"
              "\nline between two lengths:")
        for tag, _ in self.builds():
            last_n, last_t, marginal = 0, 0.0, []
            for n in LONG_SIZES:
                t = ms(tag + "tolix %d" % n)
                line = "  %-28s %6d lines %8.2f ms" % (tag + "tolix", n, t)
                if last_n:
                    marginal.append((t - last_t) / (n - last_n) * 1000)
                    line += "  %6.3f ms per 1,000 further lines" % marginal[-1]
                print(line)
                last_n, last_t = n, t
            growth = marginal[-1] / marginal[0]
            print("  %-28s further-line cost, longest against shortest step: %.2f x"
                  % (tag + "tolix", growth))
            if not tag:
                verdicts.append(("TOLIX linear in lines (further-line cost within 1.5 x)",
                                 growth <= 1.5))
        print()
        for text, ok in verdicts:
            print("  %-52s %s" % (text, "yes" if ok else "NO"))

    def clean(self):
        shutil.rmtree(self.root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--before")
    args = parser.parse_args()
    bench = Bench(args.build, args.before, args.rounds)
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
