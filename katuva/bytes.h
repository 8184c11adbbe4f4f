// The bytes of an image as katuva's own readers take them (FAT, ISO 9660): a file, a part of one
// (a partition), or bytes held in memory (a converted floppy image), read where they are wanted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace katuva {

// Where a reader gets its bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // How many bytes there are.
  virtual std::uint64_t size() const = 0;
  // Up to `count` bytes from byte `at` (fewer at the end, none past it). Error when a read fails.
  virtual std::string read(std::uint64_t at, std::size_t count) const = 0;
};

// The bytes of a string held by the caller.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::string read(std::uint64_t at, std::size_t count) const override;

 private:
  std::string_view bytes_;
};

// The bytes of a file or block device from byte `offset` on, at most `length` of them (0: to
// its end). Error naming `source` when it cannot be opened.
class FileSource : public ByteSource {
 public:
  FileSource(const std::string& path, const std::string& source, std::uint64_t offset = 0,
             std::uint64_t length = 0);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  std::uint64_t size() const override { return size_; }
  std::string read(std::uint64_t at, std::size_t count) const override;

 private:
  int fd_ = -1;             // the open file
  std::string source_;      // for messages
  std::uint64_t offset_;    // where the bytes start in the file
  std::uint64_t size_ = 0;  // how many there are
};

}  // namespace katuva
