// katuva's command line as the other programs of the suite answer theirs: one-line errors with
// the pointer to --help and status 2, one mode a run, "-" for standard output and input, the
// whole synopsis in --help, and a --disk-size that nothing uses said to be ignored.
#include "katuva/cli.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "katuva/error.h"
#include "katuva/options.h"
#include "tests/katuva/katuva_support.h"

namespace {

namespace fs = std::filesystem;
using namespace katuva_test;

// Second line of standard error after a usage error; the first test compares standard error whole,
// so a changed word here or in the program fails all its cases.
const std::string kTryHelp = "Try 'katuva --help' for more information.\n";

// runKatuva with `input` on standard input.
Result runWithInput(const std::vector<std::string>& args, const std::string& input) {
  // `in` has to outlive the run, since std::cin borrows its buffer and does not copy it.
  std::istringstream in(input);
  std::streambuf* old = std::cin.rdbuf(in.rdbuf());
  Result result = runKatuva(args);
  // The old buffer goes back before `in` is destroyed, or std::cin would keep a dangling pointer.
  // rdbuf() with an argument also clears the stream's state, so an end of file reached by the run
  // does not carry over to the next one.
  std::cin.rdbuf(old);
  return result;
}

TEST(CommandLine, AWrongOneIsOneLineAndThePointerToHelpWithStatus2) {
  // The escape byte of the fourth case must come back as the four characters \x1b, so that an
  // argument cannot steer the terminal. In "--import -o OUT" the name belongs to -o, which leaves
  // no CAPTURE. Two modes are named in the order given.
  struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no SOURCE given"},
      {{"--bogus", "x"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--bogus\x1b[2J"}, "unknown option '--bogus\\x1b[2J'"},
      {{"-o"}, "-o wants a value"},
      {{"-o", "", "x"}, "-o wants a file name"},
      {{"--disk-size", "1.44M", "x"}, "--disk-size wants a number of bytes, not '1.44M'"},
      {{"--import"}, "--import wants a CAPTURE file"},
      {{"--import", "-o", "OUT"}, "--import wants a CAPTURE file"},
      {{"--check"}, "--check wants a listing FILE"},
      {{"--import", "--check", "x"}, "--import and --check cannot be given together"},
      {{"--check", "x", "--import"}, "--check and --import cannot be given together"},
  };
  for (const auto& c : cases) {
    const Result result = runKatuva(c.args);
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_EQ(result.out, "") << c.message;
    EXPECT_EQ(result.err, "katuva: " + c.message + "\n" + kTryHelp);
  }
}

TEST(CommandLine, OneModeARunHelpAndVersionBeforeTheWork) {
  using katuva::Mode;
  // A mode given twice is no conflict. --help wins over --version, and after --check it spares the
  // user the complaint about the absent FILE.
  struct {
    std::vector<std::string> args;
    Mode mode;
  } cases[] = {
      {{"a"}, Mode::List},
      {{"--import", "a", "--import"}, Mode::Import},
      {{"--check", "a"}, Mode::Check},
      {{"--check", "--help"}, Mode::Help},
      {{"--version", "--help"}, Mode::Help},
      {{"--import", "--version"}, Mode::Version},
  };
  for (const auto& c : cases) EXPECT_EQ(katuva::parseArguments(c.args).mode, c.mode);
  // parseArguments reports by throwing, so a normal return has to be made a failure by hand; an
  // exception of another type escapes the catch and fails the test too.
  try {
    katuva::parseArguments({"--check", "--import"});
    ADD_FAILURE() << "two modes taken";
  } catch (const katuva::Error& error) {
    EXPECT_EQ(error.kind, katuva::ErrorKind::Usage);
  }
}

TEST(CommandLine, HelpShowsTheWholeSynopsis) {
  const Result help = runKatuva({"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match at the very start alone, so this is a test of the prefix; what
  // follows the synopsis may change freely.
  EXPECT_EQ(help.out.rfind("Usage: katuva [-k] [--replace] [-s N] [-o FILE] [--disk-size BYTES] "
                           "[--dir]\n"
                           "              [--force] SOURCE...\n"
                           "       katuva [-k] [--replace] [-s N] [-o FILE] [--dir] --import "
                           "CAPTURE...\n"
                           "       katuva --check FILE...\n"
                           "       katuva find PATTERN... [-f FILE]...\n"
                           "       katuva export [-f FILE]\n"
                           "       katuva -h | --help | --version\n",
                           0),
            0u)
      << help.out;
  EXPECT_EQ(help.err, "");
}

TEST(CommandLine, DashIsStandardOutputForTheListingAndStandardInputForCheckAndImport) {
  TempDir tmp;
  // The folder's name becomes the label, "disk" giving DISK in the line expected below.
  fs::create_directory(tmp.path / "disk");
  writeSizedFile(tmp.path / "disk" / "A.TXT", 5);
  const Result listed = runKatuva({"-o", "-", "--disk-size", "1000", (tmp.path / "disk")});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.rfind("\r\n Volume in drive A is DISK\r\n", 0), 0u) << listed.out;
  // Taken as a plain name, "-" would have left a file in the working directory.
  EXPECT_FALSE(fs::exists("-"));

  const Result checked = runWithInput({"--check", "-"}, listed.out);
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, "standard input: 1 disk, read right by the analysers\n");

  // The import starts from a file that does not exist, so its bytes can be compared with the
  // listing as a whole, the leading blank line included.
  const std::string out = tmp.path / "LIST.TEM";
  const Result imported = runWithInput({"--import", "-", "-o", out}, listed.out);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(readBytes(out), listed.out);
}

TEST(CommandLine, ADiskSizeNoFolderUsesIsSaidToBeIgnored) {
  TempDir tmp;
  fs::create_directory(tmp.path / "disk");
  const std::string capture =
      " Volume in drive A is CAP\r\n Directory of A:\\\r\n\r\n        0 File(s)      1000 bytes "
      "free\r\n";
  tmp.write("CAP.TXT", capture);
  // Looked for with find(), not compared whole, so other lines on standard error do not matter to
  // this test.
  const std::string warning = "katuva: warning: --disk-size is ignored: no SOURCE is a folder\n";
  const Result imported =
      runKatuva({"--import", "--disk-size", "5", "-o", tmp / "L1", tmp / "CAP.TXT"});
  EXPECT_EQ(imported.status, 0);
  EXPECT_NE(imported.err.find(warning), std::string::npos) << imported.err;
  // The folder is empty, so even a disk of 5 bytes holds it; here the option is used and the
  // warning must stay away.
  const Result folder = runKatuva({"--disk-size", "5", "-o", tmp / "L2", tmp / "disk"});
  EXPECT_EQ(folder.status, 0);
  EXPECT_EQ(folder.err.find("is ignored"), std::string::npos) << folder.err;
}

}  // namespace
