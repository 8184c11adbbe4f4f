// A writer of the saved forms of the PC's disk BASIC, for the tests: it tokenizes program text
// as the BASIC stores it (keywords from the keyword table, numbers as binary constants) and
// writes the file SAVE writes, tokenized or protected. Made from the format's description
// alone, apart from the reader of xref/tokenized.cpp (only the tables are shared).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xref::testing {

struct SaveOptions {
  bool protect = false;         // SAVE ,P: the protected form
  bool linePointers = false;    // line numbers after GOTO and the like as line pointers, as
                                // a program that has run holds them
  uint16_t firstLine = 0x126E;  // memory address of the first line
  bool endOfText = true;        // the byte 26 after the end mark
};

// The file SAVE writes for the program text: one line per text line (CR LF or LF), each a line
// number, one blank and the statements; empty text lines are skipped. Line numbers follow
// GOTO, GOSUB, THEN, ELSE, RESTORE, RESUME, RUN, LIST, LLIST, DELETE, RENUM, EDIT and AUTO
// (and the commas, blanks and "-" after them). A number is stored as an integer when it is
// whole, has no type sign and no more than 7 digits and fits 16 bits; in double precision
// with "#", a "D" exponent or more than 7 digits; else in single precision.
std::string savedProgram(std::string_view text, const SaveOptions& options = {});

// The 4 bytes of v in the BASIC's binary floating-point format.
std::string singleBytes(float v);

// The 8 bytes of v rounded to the 56-bit mantissa of a double of the BASIC.
std::string doubleBytes(long double v);

// The enciphered bytes of the protected form for the bytes of a tokenized program file after
// its mark.
std::string protect(std::string_view plain);

}  // namespace xref::testing
