// The files --import and --check read, as a stream: a chunk at a time, so that memory stays flat
// whatever their size. A regular file is opened by name; "-" is standard input (read through
// std::cin, which the tests replace).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/tempdir.h"

namespace katuva {

class Input {
 public:
  // Opens `path` ("-": standard input). Error naming it when it is missing or cannot be read,
  // or (saying it is not `what`) when it is no regular file.
  Input(const std::string& path, const std::string& what);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // The name it goes by in messages: "standard input" for "-", else the path.
  const std::string& name() const { return name_; }
  // The next chunk, valid until the next call; empty at the end. Error on a read error.
  std::string_view next();
  // True when a CR comes anywhere in the bytes next() has not given yet. The rest of standard
  // input is first copied into a private temporary file, from where it is then read.
  bool restHoldsCr();

 private:
  // Reads up to `size` bytes into `buffer`: the count, 0 at the end.
  std::size_t readRaw(char* buffer, std::size_t size);

  std::string name_;                         // for messages
  int fd_ = -1;                              // the file, -1 while standard input is read
  std::uint64_t offset_ = 0;                 // bytes of fd_ given so far
  std::unique_ptr<char[]> buffer_;           // the chunk given last
  std::unique_ptr<host::TempFolder> spool_;  // where the rest of standard input went
};

}  // namespace katuva
