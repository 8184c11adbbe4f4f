// The command line of the full-screen programs: which arguments run the program, the answers
// to --help and --version, the one-line complaint about a wrong argument and a failed write.
#include "console/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace console {
namespace {

const ProgramInfo kKatuvc{"katuvc", "analyse a catalogue of disk listings (work-file edition)"};
const ProgramInfo kHuepick{"huepick", "pick screen colours", true, false};

// Everything written to a temporary stream.
std::string contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

// answerCommandLine on "program args...": its status and what it wrote.
struct Answer {
  int status;
  std::string out;
  std::string err;
};
Answer answerFor(const std::vector<std::string>& args, const ProgramInfo& info = kKatuvc,
                 std::FILE* out = nullptr) {
  std::vector<std::string> words{info.name};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::FILE* tmpOut = std::tmpfile();
  std::FILE* tmpErr = std::tmpfile();
  Answer a;
  a.status = answerCommandLine(static_cast<int>(words.size()), argv.data(), info,
                               out ? out : tmpOut, tmpErr);
  a.out = contents(tmpOut);
  a.err = contents(tmpErr);
  std::fclose(tmpOut);
  std::fclose(tmpErr);
  return a;
}

TEST(CommandLine, NoArgumentOrADoubleDashAloneRunsTheProgram) {
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--"}}) {
    const Answer a = answerFor(args);
    EXPECT_EQ(a.status, -1) << args.size();
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err, "");
  }
}

TEST(CommandLine, HelpInItsShortAndLongFormPrintsTheUsageOnStandardOutput) {
  for (const char* arg : {"-h", "--help"}) {
    const Answer a = answerFor({arg});
    EXPECT_EQ(a.status, 0) << arg;
    EXPECT_EQ(a.out, usageText(kKatuvc)) << arg;
    EXPECT_EQ(a.err, "") << arg;
  }
  const std::string head =
      "katuvc - analyse a catalogue of disk listings (work-file edition)\n"
      "Usage: katuvc [-h | --help | --version]\n";
  EXPECT_EQ(usageText(kKatuvc).substr(0, head.size()), head);
}

TEST(CommandLine, TheUsageFitsAnEightyColumnTerminal) {
  for (const ProgramInfo& info : {kKatuvc, kHuepick}) {
    const std::string usage = usageText(info);
    size_t start = 0;
    for (size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    }
    EXPECT_EQ(start, usage.size()) << "the usage ends with a line end";
  }
}

TEST(CommandLine, VersionPrintsTheNameAndTheVersion) {
  const Answer a = answerFor({"--version"});
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.out, std::string("katuvc ") + SUITE_VERSION + "\n");
  EXPECT_EQ(a.err, "");
}

TEST(CommandLine, AWrongArgumentGivesOneLineAndThePointerToHelpWithStatus2) {
  struct Case {
    std::vector<std::string> args;
    const char* complaint;
  };
  const Case cases[] = {
      {{"LIST.TEM"}, "unexpected argument 'LIST.TEM'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--", "LIST.TEM"}, "unexpected argument 'LIST.TEM'"},
      {{"--", "--help"}, "unexpected argument '--help'"},  // after "--" nothing is an option
      {{"--", "--"}, "unexpected argument '--'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--helpme"}, "unknown option '--helpme'"},
      {{"-help"}, "unknown option '-help'"},
      {{"--bogus", "--help"}, "unknown option '--bogus'"},       // the first wrong one is named
      {{"\x1b[2J\x7f"}, "unexpected argument '\\x1b[2J\\x7f'"},  // cannot drive the terminal
  };
  for (const Case& c : cases) {
    const Answer a = answerFor(c.args);
    EXPECT_EQ(a.status, 2) << c.complaint;
    EXPECT_EQ(a.out, "") << c.complaint;
    EXPECT_EQ(a.err, std::string("katuvc: ") + c.complaint +
                         "\nTry 'katuvc --help' for more information.\n");
  }
}

TEST(CommandLine, TheFirstAnsweringOptionWinsOverWhatFollows) {
  EXPECT_EQ(answerFor({"--version", "--help"}).out, std::string("katuvc ") + SUITE_VERSION + "\n");
  EXPECT_EQ(answerFor({"-h", "extra"}).status, 0);
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenGivesStatus1AndAMessage) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  for (const char* arg : {"--help", "--version"}) {
    const Answer a = answerFor({arg}, kKatuvc, full);
    EXPECT_EQ(a.status, 1) << arg;
    EXPECT_EQ(a.err, "katuvc: write error on standard output: No space left on device\n") << arg;
  }
  std::fclose(full);
}

TEST(CommandLine, HuepicksUsageNamesOnlyTheVariablesItReads) {
  const std::string usage = usageText(kHuepick);
  EXPECT_EQ(usage.find("DOS_LPT1"), std::string::npos);
  EXPECT_EQ(usage.find("DOS_DRIVE_"), std::string::npos);
  EXPECT_EQ(usage.find("DOS_TICK_MS"), std::string::npos);
  for (const char* name : {"DOS_CLOCK", "NO_COLOR", "(ignored by huepick)", "COLORTERM",
                           "DOS_KEYDUMP", "TERM ", "LC_CTYPE", "ESCDELAY"}) {
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  }
  const std::string katuvc = usageText(kKatuvc);
  for (const char* name : {"DOS_LPT1", "DOS_LPT1_TIMEOUT", "DOS_DRIVE_A", "DOS_TICK_MS",
                           "DOS_CLOCK", "NO_COLOR", "TERM ", "LC_CTYPE", "ESCDELAY"}) {
    EXPECT_NE(katuvc.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(katuvc.find("ignored"), std::string::npos);
}

}  // namespace
}  // namespace console
