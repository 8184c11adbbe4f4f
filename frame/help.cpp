// The help texts the introduction pages through: 30 lines of 58 characters per program.
// KATUVB's and TOLIX's texts are KATUVC's with some lines replaced.
#include <string>
#include <utility>
#include <vector>

#include "frame/frame.h"

namespace frame {

namespace {

using HelpText = std::array<std::string, 30>;

// A help line of blanks only; the short lines of the text are padded to this width so that
// they blank the line of the page before.
const std::string kBlankLine(58, ' ');

// One replaced line: its number (1-30) and its text.
struct LineOverride {
  int number;
  const char* text;
};

// The text of KATUVC, the base of the other two.
HelpText katuvcText() {
  return {
      "This program lists, sorts, and analyses DIR  data created ",
      "using the KATUVA batch program. If you have less than  50 ",
      "disks to study, you may have to use   KATUVB, a disk sort ",
      "which is done in core and is much faster than this  code. ",
      "You should use RAM DISK with this code to help its speed. ",
      "This program can check all disks for duplicate records  & ",
      "generate a list of matching records with their locations. ",
      "The disks are numbered in the order that they were readin ",
      "via KATUVA and the user should mark each disk as they are ",
      "read.  All disk DIRs  can be listed on a one page format. ",
      "This program can sort the data as one record or by fields ",
      "such as the creation date, name, etc. You can sort on two ",
      "concatenated fields,  eg.  the time plus the record size. ",
      "The resulting order would be based on earliest time frist ",
      "& then by size if time is the same for two or more recds. ",
      "This program can list all output on  line printer and you ",
      "can stop the program during run by hiting any key.   Then ",
      "you can stop, continue -same place, or move to next step. ",
      "************************ NOTE *************************** ",
      kBlankLine,
      kBlankLine,
      kBlankLine,
      kBlankLine,
      kBlankLine,
      kBlankLine,
      "                        KATUVC                            ",
      "                          by                              ",
      "               the KATUV suite maintainers                ",
      kBlankLine,
      "          free software for Linux text terminals          ",
  };
}

const std::vector<LineOverride> kKatuvbLines = {
    {2, "using the KATUVA batch program. If you have more than  50 "},
    {3, "disks to study, you may have to use   KATUVC, a disk sort "},
    {4, "which is very slow unless you use a  RAM DISK  procedure. "},
    {5, "Therefore, be sure you set up correct drive for I/O file. "},
    {26, "                        KATUVB                            "},
};

const std::vector<LineOverride> kTolixLines = {
    {1, "This program can cross reference, list, sort, and analyse "},
    {2, "data obtained from basic programs stored in  ASCII format "},
    {3, "The list is output to a disk file x:ABCDEFGH.XRF & can be "},
    {4, "listed to the line printer using the    TYPE comand after "},
    {5, "pressing the Ctrl key and the PrtSc key at the same time. "},
    {6, "You can stop the program by hiting any key while runing & "},
    {7, "either continue, stop or go to the next step. If you   go "},
    {8, "to next step the sort will be done on the data read in as "},
    {9, "of the halt. Any data can be cross ref. if it starts with "},
    {10, "a line number and is defined or spaced by basic limits.   "},
    {11, "The words are limited to 8 characters and if longer they  "},
    {12, "will be cut off to the first 8 characters.  String names  "},
    {13, "that might be arrays are marked with an *. You can change "},
    {14, "constants used to do calculations but all values must be  "},
    {15, "input as ASCII under this option.                         "},
    {16, "                                                          "},
    {17, "************************ NOTE *************************** "},
    {18, "                                                          "},
    {19, "********************************************************* "},
    {20, "                                                          "},
    {26, "                         TOLIX                            "},
};

// KATUVC's text with the given lines replaced.
HelpText withLines(const std::vector<LineOverride>& lines) {
  HelpText text = katuvcText();
  for (const LineOverride& line : lines) text[line.number - 1] = line.text;
  return text;
}

}  // namespace

const std::array<std::string, 30>& helpText(Program program) {
  static const HelpText katuvc = katuvcText();
  static const HelpText katuvb = withLines(kKatuvbLines);
  static const HelpText tolix = withLines(kTolixLines);
  switch (program) {
    case Program::Katuvb:
      return katuvb;
    case Program::Tolix:
      return tolix;
    case Program::Katuvc:
      break;
  }
  return katuvc;
}

}  // namespace frame
