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

// Every line given, character for character: KATUVC's and TOLIX's texts with their blank
// lines, and the lines where KATUVB's text differs from KATUVC's.
TEST(HelpText, EveryGivenLine) {
  const LineCase cases[] = {
      {Program::Katuvc, 1, "This program lists, sorts, and analyses DIR  data created "},
      {Program::Katuvc, 2, "using the KATUVA batch program. If you have less than  50 "},
      {Program::Katuvc, 3, "disks to study, you may have to use   KATUVB, a disk sort "},
      {Program::Katuvc, 4, "which is done in core and is much faster than this  code. "},
      {Program::Katuvc, 5, "You should use RAM DISK with this code to help its speed. "},
      {Program::Katuvc, 6, "This program can check all disks for duplicate records  & "},
      {Program::Katuvc, 7, "generate a list of matching records with their locations. "},
      {Program::Katuvc, 8, "The disks are numbered in the order that they were readin "},
      {Program::Katuvc, 9, "via KATUVA and the user should mark each disk as they are "},
      {Program::Katuvc, 10, "read.  All disk DIRs  can be listed on a one page format. "},
      {Program::Katuvc, 11, "This program can sort the data as one record or by fields "},
      {Program::Katuvc, 12, "such as the creation date, name, etc. You can sort on two "},
      {Program::Katuvc, 13, "concatenated fields,  eg.  the time plus the record size. "},
      {Program::Katuvc, 14, "The resulting order would be based on earliest time frist "},
      {Program::Katuvc, 15, "& then by size if time is the same for two or more recds. "},
      {Program::Katuvc, 16, "This program can list all output on  line printer and you "},
      {Program::Katuvc, 17, "can stop the program during run by hiting any key.   Then "},
      {Program::Katuvc, 18, "you can stop, continue -same place, or move to next step. "},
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
      {Program::Tolix, 2, "data obtained from basic programs stored in  ASCII format "},
      {Program::Tolix, 3, "The list is output to a disk file x:ABCDEFGH.XRF & can be "},
      {Program::Tolix, 4, "listed to the line printer using the    TYPE comand after "},
      {Program::Tolix, 5, "pressing the Ctrl key and the PrtSc key at the same time. "},
      {Program::Tolix, 6, "You can stop the program by hiting any key while runing & "},
      {Program::Tolix, 7, "either continue, stop or go to the next step. If you   go "},
      {Program::Tolix, 8, "to next step the sort will be done on the data read in as "},
      {Program::Tolix, 9, "of the halt. Any data can be cross ref. if it starts with "},
      {Program::Tolix, 10, "a line number and is defined or spaced by basic limits.   "},
      {Program::Tolix, 11, "The words are limited to 8 characters and if longer they  "},
      {Program::Tolix, 12, "will be cut off to the first 8 characters.  String names  "},
      {Program::Tolix, 13, "that might be arrays are marked with an *. You can change "},
      {Program::Tolix, 14, "constants used to do calculations but all values must be  "},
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
