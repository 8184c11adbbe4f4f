// The key-code dump.
#include "console/keydump.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/keys.h"
#include "host/io.h"

namespace console {

namespace {

// Hex bytes "1b 5b 41".
std::string hexBytes(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02x ", b);
    out += buf;
  }
  return out;
}

}  // namespace

int runKeyDump(TerminalBackend& terminal) {
  host::writeAll(
      STDOUT_FILENO,
      "Key-code dump: press keys to see the bytes the terminal sends and the keys they\r\n"
      "give. Press q twice to end.\r\n");
  int qs = 0;
  std::string bytes;
  std::vector<std::string> keys;
  while (terminal.readForDump(bytes, keys)) {
    if (!bytes.empty()) host::writeAll(STDOUT_FILENO, "bytes: " + hexBytes(bytes) + "\r\n");
    for (const std::string& key : keys) {
      host::writeAll(STDOUT_FILENO, "  key: " + keyName(key) + "\r\n");
      qs = key == "q" ? qs + 1 : 0;
      if (qs == 2) return 0;
    }
    bytes.clear();
    keys.clear();
  }
  return 0;
}

}  // namespace console
