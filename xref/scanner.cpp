// Character classification, words, keys, line-number texts and the reference table.
#include "xref/scanner.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "console/console.h"
#include "console/format.h"

namespace xref {

namespace {

// The longest entry that still has room for one more line-number text (39 of them or fewer).
constexpr size_t kRoomyLength = 246;

// The number text of v right-aligned in width characters, or "" when it is longer.
std::string alignedNumber(float v, size_t width) {
  const std::string text = console::numberText(v);
  if (text.size() > width) return "";
  std::string out(width - text.size(), ' ');
  return out += text;
}

// The word padded with blanks to a key (the word has fewer than 8 characters).
std::string textKey(const std::string& word) {
  std::string key(word);
  key.resize(kKeyLength, ' ');
  return key;
}

// True when c is one of the omitted characters before the first 0 of the list.
bool isOmitted(float c, const ScanConstants& k) {
  for (float value : k.omitted) {
    if (value == 0) return false;
    if (value == c) return true;
  }
  return false;
}

// True when c lies strictly inside one of the omitted ranges before the first zero lower value.
bool inOmittedRange(float c, const ScanConstants& k) {
  for (const ValuePair& range : k.ranges) {
    if (range.first == 0) return false;
    if (c > range.first && c < range.second) return true;
  }
  return false;
}

// The value of word in double precision for the echo of a line number beyond single
// precision; 0 when even that overflows.
double exactValue(const std::string& word) {
  try {
    return console::numberFromTextExact(word);
  } catch (const console::Failure&) {
    return 0;
  }
}

// True when word can begin a number: a blank, a sign, "&", a point or a digit first.
bool mayBeNumber(const std::string& word) {
  if (word.empty()) return true;
  const char c = word[0];
  return c == ' ' || c == '+' || c == '-' || c == '&' || c == '.' || (c >= '0' && c <= '9');
}

// The value of word when it is 1 to 7 digits, exact in single precision as the number reader
// gives it; false for any other word.
bool shortDigits(const std::string& word, float& value) {
  if (word.empty() || word.size() > 7) return false;
  long v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = static_cast<float>(v);
  return true;
}

}  // namespace

namespace {

// The character characterOf gives, as one char.
char characterCode(float value) {
  const long code = console::wholeNumber(value);
  if (code < 0 || code > 255) throw console::Failure("Illegal function call");
  return static_cast<char>(code);
}

}  // namespace

std::string characterOf(float value) {
  return std::string(1, characterCode(value));
}

CharClass classify(unsigned char c, const ScanConstants& k) {
  CharClass result;
  const float code = c;
  for (const ValuePair& pair : k.marks) {
    if (pair.first == code) {
      result.mark = pair.second;
      break;
    }
  }
  if (code < k.lowerLimit || code > k.upperLimit) return result;
  if (isOmitted(code, k) || inOmittedRange(code, k)) return result;
  result.wordChar = true;
  return result;
}

ClassTable classTable(const ScanConstants& k) {
  ClassTable table;
  for (int c = 0; c < 256; ++c) table[c] = classify(static_cast<unsigned char>(c), k);
  return table;
}

std::vector<std::string> splitWords(std::string_view line, const ScanConstants& k) {
  std::vector<std::string> words;
  words.resize(splitWordsInto(line, classTable(k), words));
  return words;
}

size_t splitWordsInto(std::string_view line, const ClassTable& table,
                      std::vector<std::string>& words) {
  size_t count = 0;
  size_t p = 0;
  while (p < line.size()) {
    if (!table[static_cast<unsigned char>(line[p])].wordChar) {
      ++p;
      continue;
    }
    const size_t start = p;
    float mark = 0;
    for (; p < line.size(); ++p) {
      const CharClass& cc = table[static_cast<unsigned char>(line[p])];
      if (cc.mark > 0 && mark == 0) mark = cc.mark;
      if (!cc.wordChar) break;
    }
    if (words.size() <= count) words.emplace_back();
    std::string& word = words[count++];
    word.clear();  // then appended to: cheaper than an assignment, the room kept
    word.append(line.data() + start, p - start);
    if (mark > 0) word += characterCode(mark);
    ++p;  // the delimiter that ended the word starts no word
  }
  return count;
}

void wordKeyInto(const std::string& word, std::string& key) {
  // The eight characters are made in text and copied over the key's own (a key's length is
  // always eight, so that only its first making resizes it).
  char text[kKeyLength];
  std::memset(text, ' ', sizeof text);
  if (word.size() >= kKeyLength) {
    std::memcpy(text, word.data(), kKeyLength);
  } else if (float value = 0; shortDigits(word, value) && value >= 1) {
    // 1 to 7 digits: the number text (a blank and the digits without leading zeros) right-
    // aligned in the key, the blank among the blanks before the digits
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long>(value)).ptr;
    const auto n = static_cast<size_t>(end - digits);
    std::memcpy(text + kKeyLength - n, digits, n);
  } else if (!mayBeNumber(word)) {  // reads as no number at all: the word padded with blanks
    std::memcpy(text, word.data(), word.size());
  } else {
    key = wordKey(word);
    return;
  }
  key.resize(kKeyLength);
  std::memcpy(key.data(), text, kKeyLength);
}

std::string wordKey(const std::string& word) {
  if (word.size() >= kKeyLength) return word.substr(0, kKeyLength);
  if (!mayBeNumber(word)) return textKey(word);  // reads as no number at all
  float value = 0;
  try {
    if (!shortDigits(word, value)) value = console::numberFromText(word);
  } catch (const console::Failure&) {
    return textKey(word);  // beyond single precision: the word stays text
  }
  if (value < 1) return textKey(word);
  const std::string key = alignedNumber(value, kKeyLength);
  return key.empty() ? textKey(word) : key;
}

LineNumber lineNumberOf(const std::string& word) {
  LineNumber result;
  float value = 0;
  if (shortDigits(word, value) && value >= 1) {
    // 1 to 7 digits: the number text (a blank and the digits without leading zeros) right-
    // aligned in six characters, or its last six
    char text[8] = {' '};
    const auto end = std::to_chars(text + 1, text + sizeof text, static_cast<long>(value)).ptr;
    const auto n = static_cast<size_t>(end - text);
    result.value = value;
    if (n >= kLineTextLength) {
      result.text.assign(end - kLineTextLength, kLineTextLength);
    } else {
      result.text.assign(kLineTextLength - n, ' ').append(text, n);
    }
    return result;
  }
  try {
    if (!shortDigits(word, value)) value = console::numberFromText(word);
  } catch (const console::Failure&) {
    result.value = exactValue(word);
    const std::string tail =
        word.size() > kLineTextLength ? word.substr(word.size() - kLineTextLength) : word;
    result.text = std::string(kLineTextLength - tail.size(), ' ') + tail;
    return result;
  }
  result.value = value;
  const std::string text = console::numberText(value);
  result.text = text.size() > kLineTextLength
                    ? text.substr(text.size() - kLineTextLength)
                    : std::string(kLineTextLength - text.size(), ' ') + text;
  return result;
}

namespace {

// The first eight characters of a key as one word, blanks for missing ones.
uint64_t headOf(std::string_view key) {
  uint64_t word = 0x2020202020202020ULL;
  std::memcpy(&word, key.data(), std::min(key.size(), sizeof word));
  return word;
}

// The slot of a key's hash: its head, the rest of its characters and its length mixed by
// multiplications; the top bits choose the slot.
size_t slotOf(std::string_view key, uint64_t head) {
  uint64_t word = head;
  for (size_t i = sizeof word; i < key.size(); ++i) {
    word = (word ^ static_cast<unsigned char>(key[i])) * 0x100000001B3ULL;
  }
  word ^= key.size();
  return static_cast<size_t>((word * 0x9E3779B97F4A7C15ULL) >> 52) & (NewestEntries::kSlots - 1);
}

// The slot that holds key, or the free slot where it goes (its head and length set).
NewestEntries::Slot& slotFor(ReferenceTable& table, std::string_view key) {
  const uint64_t head = headOf(key);
  const auto length = static_cast<uint16_t>(key.size());
  for (size_t i = slotOf(key, head);; i = (i + 1) & (NewestEntries::kSlots - 1)) {
    NewestEntries::Slot& slot = table.newest.slots[i];
    if (slot.entry < 0) {
      slot.head = head;
      slot.keyLength = length;
      return slot;
    }
    if (slot.head == head && slot.keyLength == length &&
        (key.size() <= sizeof head ||
         std::string_view(table.entries[slot.entry]).substr(0, key.size()) == key)) {
      return slot;
    }
  }
}

}  // namespace

void prefetchReference(const ReferenceTable& table, std::string_view key) {
  __builtin_prefetch(&table.newest.slots[slotOf(key, headOf(key))]);
}

bool recordReference(ReferenceTable& table, std::string_view key, std::string_view lineText) {
  NewestEntries::Slot& slot = slotFor(table, key);
  if (slot.entry >= 0 && slot.roomy) {
    std::string& entry = table.entries[slot.entry];
    entry += lineText;
    slot.roomy = entry.size() <= kRoomyLength;
    return true;
  }
  if (table.entries.size() >= kMaxEntries) {
    table.outOfSpace = true;
    return false;
  }
  slot.entry = static_cast<int>(table.entries.size());
  std::string& entry = table.entries.emplace_back();
  entry.reserve(kKeyLength + kMaxReferences * kLineTextLength);  // room for all its texts
  entry.append(key).append(lineText);
  slot.roomy = entry.size() <= kRoomyLength;
  return true;
}

}  // namespace xref
