// The word scanner of TOLIX as pure functions: the scanning constants, the classification of a
// character, the splitting of a line into words, the keys and line-number texts, and the
// reference table the words are recorded in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xref {

constexpr int kKeyLength = 8;       // characters of a key
constexpr int kLineTextLength = 6;  // characters of a line-number text
constexpr int kMaxReferences = 40;  // line-number texts one entry holds
constexpr int kMaxEntries = 1999;   // entries the reference table holds
constexpr int kConstantRows = 10;   // omitted characters, ranges and mark pairs each
constexpr long kMaxLines = 99999;   // lines the scanner reads at most

// Two values of one row of the constants: an omitted range (lower, upper) or a mark pair
// (value found, mark value).
struct ValuePair {
  float first = 0;
  float second = 0;
};

// The scanning constants: which character codes are delimiters and which mark a word. All but
// the two limits are character codes; every value is kept as the user typed it.
struct ScanConstants {
  float lowerLimit = 33;                             // below: a delimiter
  float upperLimit = 256;                            // above: a delimiter
  std::array<float, kConstantRows> omitted{34, 47};  // list ends at the first 0
  std::array<ValuePair, kConstantRows> ranges{
      {{38, 46}, {57, 63}, {90, 94}, {122, 126}}};         // list ends at a lower value of 0
  std::array<ValuePair, kConstantRows> marks{{{40, 42}}};  // all ten are consulted
};

// What the scanner makes of one character code.
struct CharClass {
  float mark = 0;         // mark value of the first mark pair whose value found is the code
  bool wordChar = false;  // false: a delimiter
};

// The character whose code is value rounded to the nearest whole number, as CHR$ gives it.
// Throws console::Failure("Illegal function call") when that number is not 0-255.
std::string characterOf(float value);

// Classifies code c under the constants k.
CharClass classify(unsigned char c, const ScanConstants& k);

// The classes of all 256 character codes under one set of constants.
using ClassTable = std::array<CharClass, 256>;
ClassTable classTable(const ScanConstants& k);

// The words of line in order: maximal runs of word characters, each followed by its mark
// character when the run, or the delimiter that ended it, met a character with a mark value.
std::vector<std::string> splitWords(std::string_view line, const ScanConstants& k);

// The same words put into the first strings of words, which is only ever lengthened so that
// its strings keep their room from line to line. Returns the number of words.
size_t splitWordsInto(std::string_view line, const ClassTable& table,
                      std::vector<std::string>& words);

// The 8-character key of word: its first 8 characters when it has 8 or more; the number text
// right-aligned when it reads as a number of 1 or more; else the word padded with blanks. A
// number that cannot be shown in 8 characters (1.23E10) or that overflows (1E39) keeps the
// word as text.
std::string wordKey(const std::string& word);

// The same key put into key, whose room is kept.
void wordKeyInto(const std::string& word, std::string& key);

// A line's number: the value the echo shows and the 6-character line-number text.
struct LineNumber {
  double value = 0;
  std::string text = "     0";
};

// The line number read from the first word of a line: its number text right-aligned in six
// characters (0 for a word that does not read as a number). An overlong number text keeps its
// last six characters; a reading that overflows keeps the last six characters of the word.
LineNumber lineNumberOf(const std::string& word);

// The index from each key to the newest entry made for it: an open-addressing hash table of
// entry positions, twice as many slots as there can be entries. A slot is found by the key's
// hash; it holds the key when its first eight characters and length are the key's (and, for a
// longer key, the entry it names begins with the key).
struct NewestEntries {
  static constexpr size_t kSlots = 4096;  // a power of two above 2 x kMaxEntries
  struct Slot {
    uint64_t head = 0;       // the key's first eight characters, blanks for missing ones
    int entry = -1;          // position in entries; -1: free
    uint16_t keyLength = 0;  // characters of the key
    bool roomy = true;       // the entry has room for one more line-number text
  };
  std::array<Slot, kSlots> slots{};
};

// The reference table: entries in the order they were created (a key and 1-40 line-number
// texts each), with an index from each key to the newest entry made for it, the only one of
// that key that can still have room.
struct ReferenceTable {
  std::vector<std::string> entries;  // key followed by line-number texts
  NewestEntries newest;              // key -> position in entries of its newest
  bool outOfSpace = false;           // a reference was lost for want of an entry
};

// Records one occurrence of key on the line of lineText: appended to the key's newest entry
// while it holds fewer than 40 texts, else in a new entry. Returns false (and sets outOfSpace)
// when a new entry was needed while all 1999 are in use.
bool recordReference(ReferenceTable& table, std::string_view key, std::string_view lineText);

// Asks the processor to fetch the slot of key ahead of its recordReference (a hint only).
void prefetchReference(const ReferenceTable& table, std::string_view key);

}  // namespace xref
