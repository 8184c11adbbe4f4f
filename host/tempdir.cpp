// The private temporary folder; see tempdir.h.
#include "host/tempdir.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "host/cleanup.h"

namespace host {

std::string systemTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp ? tmp : "/tmp";
}

bool TempFolder::make(const std::string& prefix) {
  remove();
  path_ = systemTempFolder() + "/" + prefix + "-XXXXXX";
  EndingSignalsHeld held;
  if (::mkdtemp(path_.data()) == nullptr) return false;
  made_ = true;
  slots_.push_back(rememberTemporary(path_, true));
  return true;
}

std::string TempFolder::file(const std::string& name) {
  std::string path = path_ + "/" + name;
  if (made_) slots_.push_back(rememberTemporary(path));
  return path;
}

void TempFolder::remove() {
  const int err = errno;
  if (made_) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  for (int slot : slots_) forgetTemporary(slot);
  slots_.clear();
  made_ = false;
  errno = err;
}

}  // namespace host
