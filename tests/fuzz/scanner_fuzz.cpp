// The TOLIX word scanner over arbitrary source text and, when the first byte asks for it,
// arbitrary scanning constants. The words of every line are checked against a plain model of
// the splitting rules, every key is 8 characters and every line-number text 6 (and both are
// the right-aligned number text where that fits), and the reference table is checked against
// a model that takes the first entry of the key with room, as the table rules say: at most
// 1999 entries, each a key and 1-40 line-number texts, only a key's last entry with room.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "console/console.h"
#include "console/format.h"
#include "tests/fuzz/fuzz_support.h"
#include "xref/scanner.h"

namespace {

constexpr size_t kMaxLine = 255;

// The constants the bytes describe: limits, omitted characters, ranges and mark pairs, all
// whole codes 0-255 except that a mark value may be a half (rounded when the mark is added).
xref::ScanConstants constantsOf(fuzz::Bytes& in) {
  xref::ScanConstants k;
  k.lowerLimit = in.byte();
  k.upperLimit = in.byte() + (in.byte() & 1 ? 1 : 0);
  for (float& v : k.omitted) v = in.byte();
  for (xref::ValuePair& r : k.ranges) r = {float(in.byte()), float(in.byte())};
  for (xref::ValuePair& m : k.marks) {
    const uint8_t found = in.byte();
    const uint8_t value = in.byte();
    m = {float(found % 2 ? found : 0), value + (value & 1 ? 0.5f : 0.0f)};
  }
  return k;
}

// The model of the classification rules.
bool isWordChar(unsigned char c, const xref::ScanConstants& k) {
  if (c < k.lowerLimit || c > k.upperLimit) return false;
  for (float v : k.omitted) {
    if (v == 0) break;
    if (v == c) return false;
  }
  for (const xref::ValuePair& r : k.ranges) {
    if (r.first == 0) break;
    if (c > r.first && c < r.second) return false;
  }
  return true;
}

float markOf(unsigned char c, const xref::ScanConstants& k) {
  for (const xref::ValuePair& m : k.marks) {
    if (m.first == c) return m.second;
  }
  return 0;
}

// The model of the splitting rules; false when a mark value is no character code (the
// scanner then fails with "Illegal function call").
bool modelWords(std::string_view line, const xref::ScanConstants& k,
                std::vector<std::string>& words) {
  size_t p = 0;
  while (p < line.size()) {
    if (!isWordChar(line[p], k)) {
      ++p;
      continue;
    }
    std::string w;
    float mark = 0;
    while (p < line.size()) {
      const unsigned char c = line[p++];
      if (mark == 0 && markOf(c, k) > 0) mark = markOf(c, k);
      if (!isWordChar(c, k)) break;
      w += static_cast<char>(c);
    }
    if (mark > 0) {
      const long code = std::lround(mark);
      if (code > 255) return false;
      w += static_cast<char>(code);
    }
    words.push_back(w);
  }
  return true;
}

// The right-aligned number text of the reading of word in width characters, or "" when the
// reading overflows, is below min or its text does not fit.
std::string numberKey(const std::string& word, size_t width, float min) {
  float v;
  try {
    v = console::numberFromText(word);
  } catch (const console::Failure&) {
    return "";
  }
  if (v < min) return "";
  const std::string text = console::numberText(v);
  return text.size() > width ? "" : std::string(width - text.size(), ' ') + text;
}

void checkKey(const std::string& word, const std::string& key) {
  FUZZ_CHECK(key.size() == xref::kKeyLength, "a key is 8 characters");
  if (word.size() >= 8) {
    FUZZ_CHECK(key == word.substr(0, 8), "a long word is cut to 8");
    return;
  }
  const std::string number = numberKey(word, 8, 1);
  if (!number.empty()) FUZZ_CHECK(key == number, "a number word gives its number text");
  float v = 0;
  try {
    v = console::numberFromText(word);
  } catch (const console::Failure&) {
    v = -1;
  }
  if (v < 1) FUZZ_CHECK(key == word + std::string(8 - word.size(), ' '), "a text key is padded");
}

void checkLineNumber(const std::string& word, const xref::LineNumber& n) {
  FUZZ_CHECK(n.text.size() == xref::kLineTextLength, "a line-number text is 6 characters");
  const std::string number = numberKey(word, 6, -1e38f);
  if (!number.empty()) FUZZ_CHECK(n.text == number, "the line number is its number text");
}

// The model of the table: the entries, and per key the positions of its entries in order.
struct ModelTable {
  std::vector<std::string> entries;
  std::unordered_map<std::string, std::vector<size_t>> byKey;
  bool outOfSpace = false;

  bool record(const std::string& key, const std::string& text) {
    for (size_t at : byKey[key]) {
      if (entries[at].size() <= 246) {
        entries[at] += text;
        return true;
      }
    }
    if (entries.size() >= 1999) {
      outOfSpace = true;
      return false;
    }
    byKey[key].push_back(entries.size());
    entries.push_back(key + text);
    return true;
  }
};

void record(xref::ReferenceTable& table, ModelTable& model, const std::string& key,
            const std::string& text) {
  const bool got = xref::recordReference(table, key, text);
  FUZZ_CHECK(got == model.record(key, text), "a reference is recorded when the model has room");
}

void checkTable(const xref::ReferenceTable& table, const ModelTable& model) {
  FUZZ_CHECK(table.entries.size() <= 1999, "at most 1999 entries");
  FUZZ_CHECK(table.outOfSpace == model.outOfSpace, "out of space when the model is");
  FUZZ_CHECK(table.entries == model.entries, "the entries the table rules give");
  for (const std::string& e : table.entries) {
    FUZZ_CHECK(e.size() >= 14 && e.size() <= 248 && (e.size() - 8) % 6 == 0,
               "an entry is a key and 1-40 line-number texts");
  }
}

// Fills the table with count entries of keys no word can give (they start with code 1).
void prefill(xref::ReferenceTable& table, ModelTable& model, int count) {
  char key[9];
  for (int i = 0; i < count; ++i) {
    std::snprintf(key, sizeof key, "\x01%07d", i);
    record(table, model, key, "     1");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in{data, size};
  const uint8_t flags = in.byte();
  const xref::ScanConstants k = flags & 1 ? constantsOf(in) : xref::ScanConstants{};
  xref::ReferenceTable table;
  ModelTable model;
  const int fill[4] = {0, in.byte() % 64, 1990 + in.byte() % 10, 1999};
  prefill(table, model, fill[(flags >> 1) & 3]);

  const std::string text = in.rest();
  for (size_t start = 0; start < text.size();) {
    size_t end = std::min(text.find('\r', start), std::min(text.size(), start + kMaxLine));
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + (end < text.size() && text[end] == '\r');

    std::vector<std::string> want;
    const bool wantOk = modelWords(line, k, want);
    std::vector<std::string> words;
    try {
      words = xref::splitWords(line, k);
    } catch (const console::Failure& f) {
      FUZZ_CHECK(!wantOk && std::string_view(f.what()) == "Illegal function call",
                 "a mark value that is no character code");
      continue;
    }
    FUZZ_CHECK(wantOk && words == want, "the words the splitting rules give");
    if (words.empty()) continue;
    const xref::LineNumber number = xref::lineNumberOf(words.front());
    checkLineNumber(words.front(), number);
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string key = xref::wordKey(words[i]);
      checkKey(words[i], key);
      record(table, model, key, number.text);
    }
  }
  checkTable(table, model);
  return 0;
}
