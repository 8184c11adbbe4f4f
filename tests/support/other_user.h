// Another user for the tests of shared folders: files and links can be given to them only by
// root, so a test that needs one is skipped (GTEST_SKIP, counted as skipped by ctest) otherwise.
#pragma once

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <optional>

namespace test_support {

// The user id of another user ("nobody", else 65534) when the tests run as root; none otherwise.
inline std::optional<uid_t> otherUser() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* nobody = ::getpwnam("nobody");
  return nobody != nullptr ? nobody->pw_uid : 65534;
}

// That user's group id (nobody's group, else 65534).
inline gid_t otherGroup() {
  const passwd* nobody = ::getpwnam("nobody");
  return nobody != nullptr ? nobody->pw_gid : 65534;
}

}  // namespace test_support

// Skips the test, saying why, unless it runs as root (another user's files are needed).
#define SKIP_UNLESS_OTHER_USER(uid)                           \
  const std::optional<uid_t> uid = test_support::otherUser(); \
  if (!uid) GTEST_SKIP() << "needs root, to give files and links to another user"
