// The three help texts: 30 lines of 58 characters, each line as the golden files give it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frame/frame.h"
#include "tests/support/files.h"

namespace {

using frame::helpText;
using frame::Program;

const std::string kBlank58(58, ' ');

TEST(HelpText, EveryLineOfEveryProgramIs58Characters) {
  for (Program program : {Program::Katuvc, Program::Katuvb, Program::Tolix}) {
    const auto& text = helpText(program);
    for (size_t i = 0; i < text.size(); ++i) {
      EXPECT_EQ(text[i].size(), 58u)
          << "program " << static_cast<int>(program) << " line " << i + 1;
    }
  }
}

// The 30 lines of a program's help text as its golden file gives them; a line "*" is left to
// the program (the author and address lines).
std::vector<std::string> goldenHelp(const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(test_support::readBytes(std::string(SOURCE_DIR) + "/tests/frame/golden/" +
                                                name + "_help.txt"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line the golden files give, character for character.
TEST(HelpText, EveryGivenLine) {
  const std::pair<Program, const char*> programs[] = {
      {Program::Katuvc, "katuvc"}, {Program::Katuvb, "katuvb"}, {Program::Tolix, "tolix"}};
  for (const auto& [program, name] : programs) {
    const std::vector<std::string> golden = goldenHelp(name);
    ASSERT_EQ(golden.size(), 30u) << name;
    for (size_t i = 0; i < golden.size(); ++i) {
      if (golden[i] == "*") continue;
      EXPECT_EQ(helpText(program)[i], golden[i]) << name << " line " << i + 1;
    }
  }
}

TEST(HelpText, AuthorAndAddressLinesAreSharedByAllThree) {
  for (int number : {27, 28, 29, 30}) {
    EXPECT_EQ(helpText(Program::Katuvb)[number - 1], helpText(Program::Katuvc)[number - 1]);
    EXPECT_EQ(helpText(Program::Tolix)[number - 1], helpText(Program::Katuvc)[number - 1]);
  }
  EXPECT_NE(helpText(Program::Katuvc)[27], kBlank58);
  EXPECT_NE(helpText(Program::Katuvc)[29], kBlank58);
}

}  // namespace
