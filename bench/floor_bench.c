/* The floor of an analyser run: the least work that reads the same listing and writes the same
 * bytes as the analyser did, the work file, the printer file and the terminal output, each in
 * one write. It is plain C, so no C++ runtime starts. The real-run benchmark (real_bench.py)
 * keeps the three outputs of one analyser run, then runs this program on the same pty beside
 * the analyser and sets its CPU time against the analyser's.
 *
 * The kept outputs are mapped, not read, so that they cost the floor next to nothing: the
 * analyser makes those bytes, the floor only has to move them. The terminal is put in the same
 * output mode as the analyser puts it (no output processing), so the pty takes the bytes as
 * they stand.
 *
 * Usage: floor_bench LISTING WORK_BYTES WORK_FILE PRINTER_BYTES PRINTER_FILE TERMINAL_BYTES */
#define _DEFAULT_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

/* Reports what failed on path and ends the program with status 1. */
static void fail(const char* path) {
  perror(path);
  exit(1);
}

/* Writes the len bytes at data to fd, however many writes it takes. */
static void writeAll(int fd, const char* data, size_t len, const char* what) {
  while (len > 0) {
    const ssize_t put = write(fd, data, len);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) fail(what);
    data += put;
    len -= (size_t)put;
  }
}

/* Reads the whole of path into memory (the analyser reads all of its listing); returns the
 * number of bytes read. */
static size_t readListing(const char* path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) fail(path);
  struct stat st;
  if (fstat(fd, &st) != 0) fail(path);
  const size_t size = (size_t)st.st_size;
  char* buf = malloc(size + 1);
  if (buf == NULL) fail(path);
  size_t got = 0;
  for (;;) {
    const ssize_t n = read(fd, buf + got, size + 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path);
    if (n == 0) break;
    got += (size_t)n;
    if (got == size + 1) break; /* the file grew; what was asked for is read */
  }
  close(fd);
  free(buf);
  return got;
}

/* The bytes of a kept output: path mapped whole (nothing for an empty file). */
struct Bytes {
  const char* data;
  size_t len;
};

static struct Bytes mapBytes(const char* path) {
  struct Bytes b = {"", 0};
  const int fd = open(path, O_RDONLY);
  if (fd < 0) fail(path);
  struct stat st;
  if (fstat(fd, &st) != 0) fail(path);
  if (st.st_size > 0) {
    void* p = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p == MAP_FAILED) fail(path);
    b.data = p;
    b.len = (size_t)st.st_size;
  }
  close(fd);
  return b;
}

/* Creates path (replacing it) and writes bytes to it. */
static void writeFile(const char* path, struct Bytes bytes) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail(path);
  writeAll(fd, bytes.data, bytes.len, path);
  if (close(fd) != 0) fail(path);
}

/* Writes bytes to the terminal on standard output with output processing off, as the analyser
 * does, then puts the terminal back as it was. */
static void writeTerminal(struct Bytes bytes) {
  struct termios saved, raw;
  const int tty = tcgetattr(STDOUT_FILENO, &saved) == 0;
  if (tty) {
    raw = saved;
    raw.c_oflag &= ~(tcflag_t)OPOST;
    tcsetattr(STDOUT_FILENO, TCSADRAIN, &raw);
  }
  writeAll(STDOUT_FILENO, bytes.data, bytes.len, "terminal");
  if (tty) tcsetattr(STDOUT_FILENO, TCSADRAIN, &saved);
}

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr,
            "usage: floor_bench LISTING WORK_BYTES WORK_FILE PRINTER_BYTES PRINTER_FILE "
            "TERMINAL_BYTES\n");
    return 2;
  }
  const struct Bytes work = mapBytes(argv[2]);
  const struct Bytes printer = mapBytes(argv[4]);
  const struct Bytes terminal = mapBytes(argv[6]);
  readListing(argv[1]);
  writeFile(argv[3], work);
  writeFile(argv[5], printer);
  writeTerminal(terminal);
  return 0;
}
