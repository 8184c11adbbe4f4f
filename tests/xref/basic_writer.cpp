// The writer of the BASIC's saved program forms used by the tests (see basic_writer.h).
#include "tests/xref/basic_writer.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "xref/tokenized.h"

namespace xref::testing {

namespace {

// Token codes the writer stores specially.
constexpr uint16_t kElse = 0xA1;
constexpr uint16_t kRem = 0x8F;
constexpr uint16_t kData = 0x84;
constexpr uint16_t kWhile = 0xB1;
constexpr uint16_t kFn = 0xD1;
const std::string kRemarkMark = "\x3A\x8F\xD9";  // "'" is stored as ":REM'"
const std::string kPlusToken = "\xE9";           // stored after WHILE

// The keywords after which numbers are line numbers.
const std::set<uint16_t> kTakesLineNumbers = {0x89, 0x8D, 0xCD, 0xA1, 0x8C, 0xA8, 0x8A,
                                              0x93, 0x9E, 0xA9, 0xAB, 0xA6, 0xAA};

// The code of every keyword by its text.
const std::map<std::string, uint16_t, std::less<>>& codes() {
  static const std::map<std::string, uint16_t, std::less<>> table = [] {
    std::map<std::string, uint16_t, std::less<>> t;
    for (const Keyword& k : keywords()) t.emplace(std::string(k.text), k.code);
    return t;
  }();
  return table;
}

std::string word(unsigned v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

bool isLetter(char c) {
  return c >= 'A' && c <= 'Z';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A line number stored in a line's tokens: where its constant starts and which line it names.
struct LineReference {
  size_t offset;
  unsigned number;
};

// The tokenizing of one line's statements.
struct Tokenizer {
  std::string_view t;
  size_t i = 0;
  std::string out;
  std::vector<LineReference> references;
  bool lineNumbers = false;  // numbers here are line numbers

  void keyword(uint16_t code) {
    if (code == kElse) out += ':';
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
    if (code == kWhile) out += kPlusToken;
    lineNumbers = kTakesLineNumbers.count(code) > 0;
  }

  // A name or a keyword at i (a letter).
  void name() {
    size_t j = i;
    while (j < t.size() && (isLetter(t[j]) || isDigit(t[j]) || t[j] == '.')) ++j;
    const std::string run(t.substr(i, j - i));
    const auto& table = codes();
    if (j < t.size() && (t[j] == '$' || t[j] == '(')) {
      if (auto k = table.find(run + t[j]); k != table.end()) {
        keyword(k->second);
        i = j + 1;
        return;
      }
    }
    if (auto k = table.find(run); k != table.end()) {
      keyword(k->second);
      if (k->second == kRem) mode = Mode::Remark;
      if (k->second == kData) mode = Mode::Data;
      i = j;
      return;
    }
    if (run.size() > 2 && run.compare(0, 2, "FN") == 0) {  // a function of the program
      keyword(kFn);
      i += 2;
      lineNumbers = false;
      return;
    }
    out += run;
    i = j;
    lineNumbers = false;
  }

  // A decimal number at i.
  void number() {
    size_t j = i;
    std::string digits;
    bool point = false;
    while (j < t.size() && (isDigit(t[j]) || (t[j] == '.' && !point))) {
      if (t[j] == '.') point = true;
      digits += t[j++];
    }
    if (lineNumbers && !point) {
      references.push_back({out.size(), static_cast<unsigned>(std::stoul(digits))});
      out += "\x0E" + word(static_cast<unsigned>(std::stoul(digits)));
      i = j;
      return;
    }
    std::string c = digits;
    char letter = 0;
    if (j < t.size() && (t[j] == 'E' || t[j] == 'D')) {
      letter = t[j++];
      c += 'E';
      if (j < t.size() && (t[j] == '+' || t[j] == '-')) c += t[j++];
      while (j < t.size() && isDigit(t[j])) c += t[j++];
    }
    char sign = 0;
    if (j < t.size() && (t[j] == '!' || t[j] == '#')) sign = t[j++];
    i = j;
    lineNumbers = false;
    const size_t first = digits.find_first_not_of("0.");
    size_t significant = 0;
    if (first != std::string::npos) {
      for (size_t k = first; k < digits.size(); ++k) significant += isDigit(digits[k]);
    }
    const long double value = std::strtold(c.c_str(), nullptr);
    if (sign != '!' && (sign == '#' || letter == 'D' || significant > 7)) {
      out += "\x1F" + doubleBytes(value);
    } else if (sign == '!' || letter == 'E' || point || value > 32767) {
      out += "\x1D" + singleBytes(static_cast<float>(std::strtof(c.c_str(), nullptr)));
    } else if (value <= 10) {
      out += static_cast<char>(0x11 + static_cast<int>(value));
    } else if (value <= 255) {
      out += "\x0F" + std::string(1, static_cast<char>(static_cast<int>(value)));
    } else {
      out += "\x1C" + word(static_cast<unsigned>(value));
    }
  }

  // &H, &O or & and its digits at i.
  void radixNumber() {
    size_t j = i + 1;
    int base = 8;
    std::string prefix = "\x0B";
    if (j < t.size() && (t[j] == 'H' || t[j] == 'O')) {
      if (t[j] == 'H') {
        base = 16;
        prefix = "\x0C";
      }
      ++j;
    }
    const std::string_view allowed = base == 16 ? "0123456789ABCDEF" : "01234567";
    size_t k = j;
    while (k < t.size() && allowed.find(t[k]) != std::string_view::npos) ++k;
    const std::string digits(k > j ? t.substr(j, k - j) : "0");
    out += prefix + word(static_cast<unsigned>(std::stoul(digits, nullptr, base)));
    i = k;
    lineNumbers = false;
  }

  enum class Mode { Code, Quoted, Remark, Data };
  Mode mode = Mode::Code;
  Mode afterQuote = Mode::Code;

  void run() {
    static const std::string kOperators = ">=<+-*/^";  // 0xE6 on; "\\" is 0xF4
    while (i < t.size()) {
      const char c = t[i];
      if (mode == Mode::Quoted || mode == Mode::Remark) {
        out += c;
        ++i;
        if (mode == Mode::Quoted && c == '"') mode = afterQuote;
        continue;
      }
      if (mode == Mode::Data) {
        if (c == ':') {
          mode = Mode::Code;
          continue;
        }
        out += c;
        ++i;
        if (c == '"') {
          afterQuote = Mode::Data;
          mode = Mode::Quoted;
        }
        continue;
      }
      if (c == '"') {
        out += c;
        ++i;
        afterQuote = Mode::Code;
        mode = Mode::Quoted;
        lineNumbers = false;
      } else if (c == '\'') {
        out += kRemarkMark;
        ++i;
        mode = Mode::Remark;
      } else if (isLetter(c)) {
        name();
      } else if (isDigit(c) || (c == '.' && i + 1 < t.size() && isDigit(t[i + 1]))) {
        number();
      } else if (c == '&') {
        radixNumber();
      } else if (c == '\\') {
        out += '\xF4';
        ++i;
        lineNumbers = false;
      } else if (const size_t op = kOperators.find(c); op != std::string::npos) {
        out += static_cast<char>(0xE6 + op);
        ++i;
        lineNumbers = lineNumbers && c == '-';
      } else {
        out += c;
        ++i;
        if (c != ' ' && c != ',') lineNumbers = false;
      }
    }
  }
};

// The lines of text: number and statements.
struct TextLine {
  unsigned number;
  std::string tokens;
  std::vector<LineReference> references;
};

std::vector<TextLine> tokenize(std::string_view text) {
  std::vector<TextLine> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    if (line.empty()) continue;
    size_t digits = 0;
    while (digits < line.size() && isDigit(line[digits])) ++digits;
    const auto number = static_cast<unsigned>(std::stoul(std::string(line.substr(0, digits))));
    std::string_view statements = line.substr(digits);
    if (!statements.empty() && statements.front() == ' ') statements.remove_prefix(1);
    Tokenizer tk;
    tk.t = statements;
    tk.run();
    lines.push_back({number, std::move(tk.out), std::move(tk.references)});
  }
  return lines;
}

}  // namespace

std::string singleBytes(float v) {
  if (v == 0) return std::string(4, '\0');
  int e = 0;
  const float m = std::frexp(std::fabs(v), &e);
  const auto mantissa = static_cast<uint32_t>(std::ldexp(m, 24));
  std::string b(4, '\0');
  b[0] = static_cast<char>(mantissa & 0xFF);
  b[1] = static_cast<char>((mantissa >> 8) & 0xFF);
  b[2] = static_cast<char>(((mantissa >> 16) & 0x7F) | (std::signbit(v) ? 0x80 : 0));
  b[3] = static_cast<char>(e + 128);
  return b;
}

std::string doubleBytes(long double v) {
  if (v == 0) return std::string(8, '\0');
  int e = 0;
  const long double m = std::frexp(std::fabs(v), &e);
  auto mantissa = static_cast<uint64_t>(std::llround(std::ldexp(m, 56)));
  if (mantissa >> 56) {
    mantissa >>= 1;
    ++e;
  }
  std::string b(8, '\0');
  for (int i = 0; i < 6; ++i) b[i] = static_cast<char>((mantissa >> (8 * i)) & 0xFF);
  b[6] = static_cast<char>(((mantissa >> 48) & 0x7F) | (std::signbit(v) ? 0x80 : 0));
  b[7] = static_cast<char>(e + 128);
  return b;
}

std::string protect(std::string_view plain) {
  std::string out(plain);
  for (size_t i = 0; i < out.size(); ++i) {
    const size_t i13 = i % 13;
    const size_t i11 = i % 11;
    auto b = static_cast<uint8_t>(out[i]);
    b = static_cast<uint8_t>(b - (13 - i13));
    b = static_cast<uint8_t>(b ^ kProtectKey13[i13] ^ kProtectKey11[i11]);
    b = static_cast<uint8_t>(b + (11 - i11));
    out[i] = static_cast<char>(b);
  }
  return out;
}

std::string savedProgram(std::string_view text, const SaveOptions& options) {
  const std::vector<TextLine> lines = tokenize(text);
  std::vector<unsigned> address;  // of each line, then of the end mark
  std::map<unsigned, unsigned> addressOf;
  unsigned at = options.firstLine;
  for (const TextLine& line : lines) {
    address.push_back(at);
    addressOf.emplace(line.number, at);
    at += static_cast<unsigned>(4 + line.tokens.size() + 1);
  }
  address.push_back(at);
  std::string program;
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string tokens = lines[k].tokens;
    if (options.linePointers) {
      for (const LineReference& r : lines[k].references) {
        const auto target = addressOf.find(r.number);
        if (target == addressOf.end()) continue;
        tokens.replace(r.offset, 3, "\x0D" + word(target->second - 1));
      }
    }
    program += word(address[k + 1]) + word(lines[k].number) + tokens + '\0';
  }
  program += std::string(2, '\0');
  const std::string plain = program + (options.endOfText ? "\x1A" : "");
  if (!options.protect) return std::string(1, static_cast<char>(kTokenizedMark)) + plain;
  return std::string(1, static_cast<char>(kProtectedMark)) + protect(plain) +
         (options.endOfText ? "\x1A" : "");
}

}  // namespace xref::testing
