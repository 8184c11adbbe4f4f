// The three help texts: 30 lines of 58 characters, the lines each program has of its own.
#include <gtest/gtest.h>

#include <string>

#include "frame/frame.h"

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

// One expected line: program, line number, text.
struct LineCase {
  Program program;
  int number;
  std::string text;
};

TEST(HelpText, SpotChecksAgainstTheGivenLines) {
  const LineCase cases[] = {
      {Program::Katuvc, 1, "This program lists, sorts, and analyses DIR  data created "},
      {Program::Katuvc, 2, "using the KATUVA batch program. If you have less than  50 "},
      {Program::Katuvc, 14, "The resulting order would be based on earliest time frist "},
      {Program::Katuvc, 19, "************************ NOTE *************************** "},
      {Program::Katuvc, 20, kBlank58},
      {Program::Katuvc, 21, kBlank58},
      {Program::Katuvc, 25, kBlank58},
      {Program::Katuvc, 26, "                        KATUVC                            "},
      {Program::Katuvc, 27, "                          by                              "},
      {Program::Katuvc, 29, kBlank58},
      {Program::Katuvb, 1, "This program lists, sorts, and analyses DIR  data created "},
      {Program::Katuvb, 2, "using the KATUVA batch program. If you have more than  50 "},
      {Program::Katuvb, 3, "disks to study, you may have to use   KATUVC, a disk sort "},
      {Program::Katuvb, 4, "which is very slow unless you use a  RAM DISK  procedure. "},
      {Program::Katuvb, 5, "Therefore, be sure you set up correct drive for I/O file. "},
      {Program::Katuvb, 6, "This program can check all disks for duplicate records  & "},
      {Program::Katuvb, 26, "                        KATUVB                            "},
      {Program::Tolix, 1, "This program can cross reference, list, sort, and analyse "},
      {Program::Tolix, 10, "a line number and is defined or spaced by basic limits.   "},
      {Program::Tolix, 15, "input as ASCII under this option.                         "},
      {Program::Tolix, 16, kBlank58},
      {Program::Tolix, 17, "************************ NOTE *************************** "},
      {Program::Tolix, 18, kBlank58},
      {Program::Tolix, 19, "********************************************************* "},
      {Program::Tolix, 20, kBlank58},
      {Program::Tolix, 21, kBlank58},
      {Program::Tolix, 26, "                         TOLIX                            "},
      {Program::Tolix, 27, "                          by                              "},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(helpText(c.program)[c.number - 1], c.text)
        << "program " << static_cast<int>(c.program) << " line " << c.number;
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
