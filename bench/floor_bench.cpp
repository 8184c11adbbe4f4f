// The floor of an analyser run: the least work that reads the same listing and writes the same
// numbers of bytes to a work file, a printer file and the terminal, in large writes. The real-run
// benchmark (real_bench.py) runs it on the same pty beside the analyser and sets its CPU time
// against the analyser's.
// Usage: floor_bench LISTING WORK_FILE WORK_BYTES PRINTER_FILE PRINTER_BYTES TERMINAL_BYTES
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reads the whole of path; exits with status 1 when it cannot be read.
std::string readAll(const char* path) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) {
    std::perror(path);
    std::exit(1);
  }
  std::string text;
  char buf[65536];
  ssize_t got;
  while ((got = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(got));
  ::close(fd);
  return text;
}

// Writes bytes bytes taken from text over and over to fd, 64 KB at a time.
void writeBytes(int fd, const std::string& text, long bytes) {
  std::string block;
  while (block.size() < 65536) block += text.empty() ? std::string(80, ' ') : text;
  while (bytes > 0) {
    const size_t n = static_cast<size_t>(std::min<long>(bytes, 65536));
    const ssize_t put = ::write(fd, block.data(), n);
    if (put <= 0) {
      std::perror("write");
      std::exit(1);
    }
    bytes -= put;
  }
}

// Creates path (replacing it) and writes bytes bytes of text to it.
void writeFile(const char* path, const std::string& text, long bytes) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(path);
    std::exit(1);
  }
  writeBytes(fd, text, bytes);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: floor_bench LISTING WORK_FILE WORK_BYTES PRINTER_FILE PRINTER_BYTES "
                 "TERMINAL_BYTES\n");
    return 2;
  }
  const std::string listing = readAll(argv[1]);
  writeFile(argv[2], listing, std::atol(argv[3]));
  writeFile(argv[4], listing, std::atol(argv[5]));
  writeBytes(STDOUT_FILENO, listing, std::atol(argv[6]));
  return 0;
}
