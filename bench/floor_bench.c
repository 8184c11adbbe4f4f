/* The floor of a program run: the least work that reads the same input, writes the same bytes
 * as the program did (its files and its terminal output) and waits for the same answers at the
 * same places. It is plain C, so no C++ runtime starts. The real-run benchmark (real_bench.py)
 * keeps what one run of KATUVC or TOLIX wrote and where it waited for an answer, then runs this
 * program on the same pty with the same answers and sets its CPU time against the program's.
 *
 * The input is read whole, the files are written in one write each. The kept bytes are mapped,
 * not read, so that they cost the floor next to nothing: the program makes those bytes, the
 * floor only has to move them. The answers come in one of two ways, told by standard input:
 * - typed (standard input a terminal): the terminal output goes out in one write per stretch
 *   between two answers, each answer (up to its Return) read as it comes. The terminal is put
 *   in the same mode as the programs put it (raw input, no output processing), so the pty
 *   takes the bytes as they stand and hands the answers over at once.
 * - piped (standard input a pipe holding the answers): the answers are read in blocks of 4 KiB
 *   as they are needed, and the terminal output is gathered and written 64 KiB at a time, the
 *   rest before a read that would wait and at the end.
 *
 * Usage: floor_bench INPUT TERMINAL_BYTES ANSWER_OFFSETS [KEPT_FILE OUT_FILE]...
 *   INPUT           the file the program read
 *   TERMINAL_BYTES  what the program wrote to the terminal
 *   ANSWER_OFFSETS  a text file of byte offsets into TERMINAL_BYTES, one a line, in order:
 *                   where the program waited for an answer
 *   KEPT_FILE       a file the program wrote, written again as OUT_FILE */
#define _DEFAULT_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

/* Reports what failed on what and ends the program with status 1. */
static void fail(const char* what) {
  perror(what);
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

/* Reads the whole of path into memory, as the program reads all of its input. */
static void readInput(const char* path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) fail(path);
  struct stat st;
  if (fstat(fd, &st) != 0) fail(path);
  const size_t size = (size_t)st.st_size;
  char* buf = malloc(size + 1);
  if (buf == NULL) fail(path);
  size_t got = 0;
  while (got <= size) { /* one byte more than the size: the read that finds the end */
    const ssize_t n = read(fd, buf + got, size + 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path);
    if (n == 0) break;
    got += (size_t)n;
  }
  close(fd);
  free(buf);
}

/* The bytes of a kept file: path mapped whole (nothing for an empty file). */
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

/* Reads typed bytes from standard input up to and including a Return. */
static void readAnswer(void) {
  char buf[256];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("answer");
    if (memchr(buf, '\r', (size_t)n) != NULL) return;
  }
}

/* Answers from a pipe: a block of what standard input held, taken answer by answer. */
static char piped[4096];
static size_t pipedLen, pipedPos;

/* True when standard input can be read without waiting. */
static int inputReady(void) {
  struct pollfd in = {STDIN_FILENO, POLLIN, 0};
  return poll(&in, 1, 0) > 0;
}

/* Takes one piped answer, up to and including its Return, reading blocks as needed. Before a
 * read that would wait, the terminal bytes from *from up to `to` are written. */
static void takePipedAnswer(struct Bytes bytes, size_t* from, size_t to) {
  for (;;) {
    const char* cr = memchr(piped + pipedPos, '\r', pipedLen - pipedPos);
    if (cr != NULL) {
      pipedPos = (size_t)(cr - piped) + 1;
      return;
    }
    if (*from < to && !inputReady()) {
      writeAll(STDOUT_FILENO, bytes.data + *from, to - *from, "terminal");
      *from = to;
    }
    const ssize_t n = read(STDIN_FILENO, piped, sizeof piped);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("answer");
    pipedLen = (size_t)n;
    pipedPos = 0;
  }
}

/* The piped form: the terminal bytes gathered and written 64 KiB at a time, an answer taken
 * from the pipe at each offset, the rest written at the end. */
static void replayPiped(struct Bytes bytes, FILE* offsets, const char* offsetsPath) {
  const size_t gather = 1 << 16;
  size_t written = 0;
  unsigned long at;
  while (fscanf(offsets, "%lu", &at) == 1) {
    if (at < written || at > bytes.len) {
      fprintf(stderr, "%s: offset %lu out of order\n", offsetsPath, at);
      exit(1);
    }
    while (at - written >= gather) {
      writeAll(STDOUT_FILENO, bytes.data + written, gather, "terminal");
      written += gather;
    }
    takePipedAnswer(bytes, &written, at);
  }
  writeAll(STDOUT_FILENO, bytes.data + written, bytes.len - written, "terminal");
}

/* Writes the terminal bytes, taking an answer at each offset of the offsets file: typed, in
 * the terminal mode of the programs, one write per stretch (the terminal put back
 * afterwards); piped, as replayPiped does. */
static void replayTerminal(struct Bytes bytes, const char* offsetsPath) {
  FILE* offsets = fopen(offsetsPath, "r");
  if (offsets == NULL) fail(offsetsPath);
  if (!isatty(STDIN_FILENO)) {
    replayPiped(bytes, offsets, offsetsPath);
    fclose(offsets);
    return;
  }
  struct termios saved, raw;
  const int tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    raw = saved;
    raw.c_iflag &= ~(tcflag_t)(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~(tcflag_t)OPOST;
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~(tcflag_t)(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  }
  size_t done = 0;
  unsigned long at;
  while (fscanf(offsets, "%lu", &at) == 1) {
    if (at < done || at > bytes.len) {
      fprintf(stderr, "%s: offset %lu out of order\n", offsetsPath, at);
      exit(1);
    }
    writeAll(STDOUT_FILENO, bytes.data + done, at - done, "terminal");
    done = at;
    readAnswer();
  }
  fclose(offsets);
  writeAll(STDOUT_FILENO, bytes.data + done, bytes.len - done, "terminal");
  if (tty) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
}

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    fprintf(stderr,
            "usage: floor_bench INPUT TERMINAL_BYTES ANSWER_OFFSETS [KEPT_FILE OUT_FILE]...\n");
    return 2;
  }
  const struct Bytes terminal = mapBytes(argv[2]);
  readInput(argv[1]);
  replayTerminal(terminal, argv[3]);
  for (int i = 4; i < argc; i += 2) writeFile(argv[i + 1], mapBytes(argv[i]));
  return 0;
}
