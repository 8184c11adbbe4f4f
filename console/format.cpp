// Text and number services: numbers printed in single precision with at most 7 significant
// digits, numbers read from text with the BASIC number grammar, whole-number rounding and
// formatted printing with "#" runs and "\  \" string fields.
#include "console/format.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"

namespace console {

// ---------------------------------------------------------------------------------------------
// Whole numbers
// ---------------------------------------------------------------------------------------------

double roundHalfAway(double v) {
  // 2^52 and beyond (and what is no number) holds no fraction; below it the fraction that the
  // cut toward zero leaves is exact, and so is the step to the next whole number
  if (!(std::fabs(v) < 4503599627370496.0)) return v;
  const double cut = static_cast<double>(static_cast<long long>(v));
  const double fraction = v - cut;
  if (fraction >= 0.5) return cut + 1.0;
  if (fraction <= -0.5) return cut - 1.0;
  return std::copysign(cut, v);  // -0.4 rounds to -0
}

long wholeNumber(double v) {
  return static_cast<long>(roundHalfAway(v));
}

// ---------------------------------------------------------------------------------------------
// Number to text
// ---------------------------------------------------------------------------------------------

namespace {

// The largest value single precision reaches in the BASIC of the time; printed for a value
// that is not finite.
constexpr const char* kMachineInfinity = "1.701412E+38";

}  // namespace

namespace {

// A whole number below 10^7 other than 0 is its own seven digits: written straight out at room
// (its sign or blank, then the digits; kNumericItemRoom bytes hold them and a blank more).
// Returns their length, 0 for any other value.
size_t shortWholeText(char* room, float v) {
  const float mag = std::fabs(v);
  if (v == 0 || !(mag < 1e7f && mag == std::floor(mag))) return 0;
  room[0] = std::signbit(v) ? '-' : ' ';
  return static_cast<size_t>(
      std::to_chars(room + 1, room + kNumericItemRoom, static_cast<long>(mag)).ptr - room);
}

}  // namespace

std::string numberText(float v) {
  if (v == 0) return " 0";
  char room[kNumericItemRoom];
  if (const size_t n = shortWholeText(room, v); n > 0) return std::string(room, n);
  const std::string sign = std::signbit(v) ? "-" : " ";
  if (!std::isfinite(v)) return sign + kMachineInfinity;
  const DecimalDigits d = roundedDigits(std::fabs(static_cast<double>(v)), 7, 20);
  const bool exponent = d.exponent >= 7 || d.exponent < -2;
  return sign + (exponent ? exponentForm(d, 'E') : fixedForm(d));
}

size_t numericItemInto(char* room, float v) {
  if (const size_t n = shortWholeText(room, v); n > 0) {
    room[n] = ' ';
    return n + 1;
  }
  const std::string item = numericItem(v);
  std::memcpy(room, item.data(), item.size());
  return item.size();
}

DecimalDigits roundedDigits(long double mag, int count, int shown) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%.*Le", shown, mag);  // d.dddd...e[+-]xx
  const std::string all = std::string(1, buf[0]) + std::string(buf + 2, static_cast<size_t>(shown));
  const auto n = static_cast<size_t>(count);
  DecimalDigits d{all.substr(0, n), std::atoi(std::strchr(buf, 'e') + 1)};
  if (all[n] >= '5') {
    size_t i = n;
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    if (i > 0) {
      ++d.digits[i - 1];
    } else {
      d.digits = "1" + std::string(n - 1, '0');
      ++d.exponent;
    }
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

std::string exponentForm(const DecimalDigits& d, char letter) {
  std::string s(1, d.digits[0]);
  if (d.digits.size() > 1) s += "." + d.digits.substr(1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "%c%c%02d", letter, d.exponent < 0 ? '-' : '+',
                std::abs(d.exponent));
  return s + exp;
}

std::string fixedForm(const DecimalDigits& d) {
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent < 0) return "." + std::string(-d.exponent - 1, '0') + d.digits;
  const int whole = d.exponent + 1;
  if (n <= whole) return d.digits + std::string(whole - n, '0');
  return d.digits.substr(0, whole) + "." + d.digits.substr(whole);
}

// ---------------------------------------------------------------------------------------------
// Number from text
// ---------------------------------------------------------------------------------------------

namespace {

// The leading number of a text, taken apart: either a 16-bit &H/&O/& constant (already a
// value) or a decimal number rewritten for strtod/strtof ("-12.5E+3").
struct NumberScan {
  bool isConstant = false;  // an &H, &O or & constant
  double constant = 0;      // its value (-32768..32767 after the 16-bit reading)
  std::string decimal;      // the decimal number in C form, "" when none
  bool found = false;       // the text began with a number (at least one digit)
  size_t end = 0;           // where the reading stopped (after a type sign that ended it)
};

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// The value of the digits of base (8 or 16) from position i, as the 16-bit BASIC reads them:
// 32768-65535 become negative; beyond 65535 is an overflow. Notes in s where the digits end
// and whether there was one.
double radixConstant(std::string_view t, size_t i, int base, NumberScan& s) {
  long value = 0;
  const size_t start = i;
  for (; i < t.size(); ++i) {
    const char c = upper(t[i]);
    int digit = -1;
    if (c >= '0' && c <= '7') digit = c - '0';
    if (base == 16 && (c == '8' || c == '9')) digit = c - '0';
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    value = value * base + digit;
    if (value > 65535) throw Failure("Overflow");
  }
  s.found = i > start;
  s.end = i;
  return static_cast<double>(value >= 32768 ? value - 65536 : value);
}

// Reads an &H, &O or & constant starting at the "&" at position i.
double ampersandConstant(std::string_view t, size_t i, NumberScan& s) {
  ++i;
  if (i < t.size() && upper(t[i]) == 'H') return radixConstant(t, i + 1, 16, s);
  if (i < t.size() && upper(t[i]) == 'O') return radixConstant(t, i + 1, 8, s);
  return radixConstant(t, i, 8, s);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Appends the exponent at position i (just after E or D) to out: optional sign and digits.
// Returns where the reading stopped.
size_t scanExponent(std::string_view t, size_t i, std::string& out) {
  std::string exp = "E";
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) exp += t[i++];
  bool any = false;
  for (; i < t.size() && isDigit(t[i]); ++i, any = true) exp += t[i];
  if (any) out += exp;
  return i;
}

// Takes the leading number of t apart. Blanks before it are skipped; the number ends at the
// first character that cannot continue it (a blank, a type sign, anything else).
NumberScan scanNumber(std::string_view t) {
  NumberScan s;
  size_t i = t.find_first_not_of(' ');
  if (i == std::string_view::npos) return s;
  std::string sign;
  if (t[i] == '+' || t[i] == '-') sign = t[i++];
  if (i < t.size() && t[i] == '&') {
    s.isConstant = true;
    s.constant = ampersandConstant(t, i, s);
    if (sign == "-") s.constant = -s.constant;
    return s;
  }
  std::string mantissa;
  bool point = false;
  for (; i < t.size() && (isDigit(t[i]) || (t[i] == '.' && !point)); ++i) {
    if (t[i] == '.') point = true;
    mantissa += t[i];
  }
  if (mantissa.find_first_of("0123456789") == std::string::npos) return s;
  s.found = true;
  s.decimal = sign + mantissa;
  if (i < t.size() && (upper(t[i]) == 'E' || upper(t[i]) == 'D')) {
    i = scanExponent(t, i + 1, s.decimal);
  }
  if (i < t.size() && (t[i] == '%' || t[i] == '#' || t[i] == '!')) ++i;
  s.end = i;
  return s;
}

}  // namespace

namespace {

// The value of a text that is blanks and then 1 to 15 digits, then a blank or its end, as a
// whole number (the usual number of a listing); -1 for any other text, which goes through the
// full reading. Such a number is exact in double precision, so rounding it once to single
// precision gives what strtof gives.
long long plainWholeNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const size_t first = i;
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (i - first == 15) return -1;  // a 16th digit: the full reading
    v = v * 10 + (text[i] - '0');
  }
  if (i == first) return -1;
  if (i < text.size() && text[i] != ' ') return -1;
  return v;
}

}  // namespace

float numberFromText(std::string_view text) {
  if (const long long v = plainWholeNumber(text); v >= 0) {
    return static_cast<float>(static_cast<double>(v));
  }
  const NumberScan s = scanNumber(text);
  if (s.isConstant) return static_cast<float>(s.constant);
  if (s.decimal.empty()) return 0.0f;
  errno = 0;
  const float v = std::strtof(s.decimal.c_str(), nullptr);
  if (std::isinf(v)) throw Failure("Overflow");
  return v;
}

bool isNumberText(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return true;
  const size_t last = text.find_last_not_of(' ');
  const NumberScan s = scanNumber(text);
  return s.found && s.end == last + 1;
}

double numberFromTextExact(std::string_view text) {
  if (const long long v = plainWholeNumber(text); v >= 0) return static_cast<double>(v);
  const NumberScan s = scanNumber(text);
  if (s.isConstant) return s.constant;
  if (s.decimal.empty()) return 0.0;
  const double v = std::strtod(s.decimal.c_str(), nullptr);
  if (std::isinf(v)) throw Failure("Overflow");
  return v;
}

// ---------------------------------------------------------------------------------------------
// Formatted printing
// ---------------------------------------------------------------------------------------------

namespace {

// One field of a template: where it starts, how wide it is, and whether it takes a number.
struct Field {
  size_t start = 0;
  size_t width = 0;
  bool numeric = false;
};

// The characters that can begin a field: "#" and "\".
constexpr std::string_view kFieldOpeners = "#\\";

// The field that begins at position i of tmpl, or width 0 when the character there is literal.
Field fieldAt(std::string_view tmpl, size_t i) {
  Field f{i, 0, false};
  if (tmpl[i] == '#') {
    f.numeric = true;
    while (i + f.width < tmpl.size() && tmpl[i + f.width] == '#') ++f.width;
    return f;
  }
  if (tmpl[i] == '\\') {
    size_t j = i + 1;
    while (j < tmpl.size() && tmpl[j] == ' ') ++j;
    if (j < tmpl.size() && tmpl[j] == '\\') f.width = j - i + 1;
  }
  return f;
}

// Copies n bytes (from sizeof(Word) to twice that) as the Word that starts them and the one
// that ends them, which overlap when n is less than twice the size.
template <class Word>
inline void copyEnds(char* to, const char* from, size_t n) {
  Word a, b;
  std::memcpy(&a, from, sizeof a);
  std::memcpy(&b, from + n - sizeof b, sizeof b);
  std::memcpy(to, &a, sizeof a);
  std::memcpy(to + n - sizeof b, &b, sizeof b);
}

// Copies n bytes (at most 16) from from to to, as two words that may overlap when n is 8 or
// more, else as two halves of a 4-byte or a 2-byte piece, or one byte.
inline void copyShort(char* to, const char* from, size_t n) {
  if (n >= 8) {
    copyEnds<uint64_t>(to, from, n);
  } else if (n >= 4) {
    copyEnds<uint32_t>(to, from, n);
  } else if (n >= 2) {
    copyEnds<uint16_t>(to, from, n);
  } else if (n == 1) {
    *to = *from;
  }
}

constexpr const char* kBlanks = "                ";  // 16 blanks

// Where a formatted print is written: a block of its own, spilled into out when it fills up
// and at the end, so that most statements reach out in one append.
class UsingWriter {
 public:
  explicit UsingWriter(std::string& out) : out_(out) {}
  UsingWriter(const UsingWriter&) = delete;
  UsingWriter& operator=(const UsingWriter&) = delete;
  ~UsingWriter() { finish(); }

  void finish() {
    out_.append(block_, used_);
    used_ = 0;
  }
  [[gnu::always_inline]] void put(std::string_view s) {
    if (s.size() > sizeof block_ - used_) {
      finish();
      if (s.size() > sizeof block_) {
        out_ += s;
        return;
      }
    }
    if (s.size() <= 16) {  // most pieces are short: copied here, not by a call
      copyShort(block_ + used_, s.data(), s.size());
    } else {
      std::memcpy(block_ + used_, s.data(), s.size());
    }
    used_ += s.size();
  }
  void put(char c) {
    if (used_ == sizeof block_) finish();
    block_[used_++] = c;
  }
  void blanks(size_t n) {
    while (n > 0) {
      if (used_ == sizeof block_) finish();
      const size_t k = std::min(n, sizeof block_ - used_);
      if (k <= 16) {
        copyShort(block_ + used_, kBlanks, k);
      } else {
        std::memset(block_ + used_, ' ', k);
      }
      used_ += k;
      n -= k;
    }
  }

 private:
  std::string& out_;
  char block_[256];
  size_t used_ = 0;
};

// Writes a number in a "#" run of width positions: rounded to a whole number and
// right-aligned, or "%" and the whole number when it does not fit.
void putNumberInRun(UsingWriter& w, double v, size_t width) {
  const double whole = roundHalfAway(v);  // a whole number (the usual item) as it is
  char buf[24];
  std::string_view digits;
  std::string text;
  if (std::fabs(whole) < 1e15) {
    digits = std::string_view(
        buf, std::to_chars(buf, buf + sizeof buf, static_cast<long long>(whole)).ptr - buf);
  } else {
    text = numberText(static_cast<float>(v));
    if (text[0] == ' ') text.erase(0, 1);
    digits = text;
  }
  if (digits.size() > width) {
    w.put('%');
  } else {
    w.blanks(width - digits.size());
  }
  w.put(digits);
}

// Writes a string in a "\  \" field of width characters: cut or padded with blanks on the
// right.
void putStringInField(UsingWriter& w, std::string_view s, size_t width) {
  if (s.size() >= width) {
    w.put(s.substr(0, width));
    return;
  }
  w.put(s);
  w.blanks(width - s.size());
}

// True when the n bytes at a and at b are the same: eight compared at a time, inline (a
// template is short, and a call to memcmp costs more than the comparison).
inline bool sameBytes(const char* a, const char* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  if (i == n) return true;
  if (n >= 8) {  // the last eight, over some already compared
    uint64_t x, y;
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    return x == y;
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The parsed form of tmpl, from a small cache of the templates used: the slot is chosen by
// where the template's text lies and its length, and holds tmpl only when it was taken from
// the same place and its text is still the same. Two templates used by turns that fall on the
// same slot are each taken apart again at every use.
const UsingFormat& parsedTemplate(std::string_view tmpl) {
  constexpr size_t kSlots = 64;
  struct Slot {
    const char* at = nullptr;  // where the template lay when it was taken apart (none yet)
    UsingFormat parsed;
  };
  static std::array<Slot, kSlots> cache;  // made at the first print (one thread prints)
  const auto where = reinterpret_cast<std::uintptr_t>(tmpl.data());
  Slot& slot = cache[((where >> 3) ^ (where >> 9) ^ tmpl.size()) % kSlots];
  const UsingFormat& t = slot.parsed;
  if (slot.at == tmpl.data() && slot.at != nullptr && t.text().size() == tmpl.size() &&
      sameBytes(t.padded(), tmpl.data(), tmpl.size())) {
    return t;
  }
  slot.at = tmpl.data();
  slot.parsed.assign(tmpl);
  return slot.parsed;
}

// Applies the parsed template t to items, writing to w (see formatUsing).
void applyTemplate(UsingWriter& w, const UsingFormat& t, std::span<const UsingArg> items) {
  using Piece = UsingFormat::Piece;
  if (!items.empty() && !t.hasField()) throw Failure("Illegal function call");
  const std::string_view text = t.text();
  size_t next = 0;  // index of the next item
  do {
    for (const Piece& p : t.pieces()) {
      if (p.kind == Piece::Literal) {
        w.put(text.substr(p.start, p.width));
        continue;
      }
      if (next >= items.size()) return;  // after the last item, stop at the next field
      const UsingArg& item = items[next++];
      if ((p.kind == Piece::Text) != item.isText) throw Failure("Type mismatch");
      if (item.isText) {
        putStringInField(w, item.text, p.width);
      } else {
        putNumberInRun(w, item.number, p.width);
      }
    }
  } while (next < items.size());  // more items: the template starts again
}

// Applies the template t to items, appending to out; nothing is appended when it fails.
void applyTemplate(std::string& out, const UsingFormat& t, std::span<const UsingArg> items) {
  const size_t start = out.size();
  try {
    UsingWriter w(out);
    applyTemplate(w, t, items);
  } catch (...) {
    out.resize(start);
    throw;
  }
}

// Copies n bytes from from to to: short runs without a call.
inline void copyBytes(char* to, const char* from, size_t n) {
  if (n <= 16) {
    copyShort(to, from, n);
  } else {
    std::memcpy(to, from, n);
  }
}

// The digits of a count below 10^9.
inline size_t digitCount(uint32_t u) {
  return 1 + (u >= 10) + (u >= 100) + (u >= 1000) + (u >= 10000) + (u >= 100000) + (u >= 1000000) +
         (u >= 10000000) + (u >= 100000000);
}

// The pairs of digits 00 to 99, side by side.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The powers of ten that a run of 0 to 15 positions holds numbers below.
constexpr std::array<uint64_t, 16> kRunLimits = [] {
  std::array<uint64_t, 16> limits{};
  uint64_t v = 1;
  for (auto& limit : limits) {
    limit = v;
    v *= 10;
  }
  return limits;
}();

// Writes the digits of u so that they end at stop, two at a time; returns where they begin.
inline char* digitsBefore(char* stop, uint64_t u) {
  char* d = stop;
  while (u >= 100) {
    d -= 2;
    std::memcpy(d, &kDigitPairs[2 * (u % 100)], 2);
    u /= 100;
  }
  if (u >= 10) {
    d -= 2;
    std::memcpy(d, &kDigitPairs[2 * u], 2);
  } else {
    *--d = static_cast<char>('0' + u);
  }
  return d;
}

// Writes value (below 10^15 either way) right-aligned in the run of width positions at p, where
// blanks are already, or "%" and the whole number when it does not fit. The room holds the run
// and 16 bytes more, which the widest number (15 digits, a sign and the "%") fits in. Returns
// where the run ends.
inline char* putWhole(char* p, int64_t value, size_t width) {
  const bool negative = value < 0;
  const uint64_t u = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // the usual number fits its run: its digits end where the run does, no count needed
  const size_t room = width - (negative ? 1 : 0);
  if (width >= 1 && room < kRunLimits.size() && u < kRunLimits[room]) {
    char* const stop = p + width;
    char* const d = digitsBefore(stop, u);
    if (negative) d[-1] = '-';
    return stop;
  }
  const size_t digits = u < 1000000000 ? digitCount(static_cast<uint32_t>(u))
                                       : 9 + digitCount(static_cast<uint32_t>(u / 1000000000));
  const size_t n = digits + (negative ? 1 : 0);
  char* stop = p + width;
  if (n > width) {
    *p++ = '%';
    stop = p + n;
  }
  char* const d = digitsBefore(stop, u);
  if (negative) d[-1] = '-';
  return stop;
}

// 16 bytes from from to to, as one load and one store.
inline void copySixteen(char* to, const char* from) {
  std::memcpy(to, from, 16);
}

}  // namespace

void UsingFormat::assign(std::string_view tmpl) {
  // at each position a field when one begins there, else the literals up to the next
  // character that can open a field (consecutive literals joined)
  padded_.assign(tmpl);
  padded_.append(kPadding, '\0');
  pieces_.clear();
  hasField_ = false;
  for (size_t i = 0; i < tmpl.size();) {
    const Field f = fieldAt(tmpl, i);
    const auto at = static_cast<uint32_t>(i);
    if (f.width > 0) {
      pieces_.push_back(
          {at, static_cast<uint32_t>(f.width), f.numeric ? Piece::Number : Piece::Text});
      hasField_ = true;
      i += f.width;
      continue;
    }
    const size_t end = std::min(tmpl.find_first_of(kFieldOpeners, i + 1), tmpl.size());
    if (!pieces_.empty() && pieces_.back().kind == Piece::Literal) {
      pieces_.back().width += static_cast<uint32_t>(end - i);
    } else {
      pieces_.push_back({at, static_cast<uint32_t>(end - i), Piece::Literal});
    }
    i = end;
  }
}

size_t formatUsingInto(char* room, size_t size, std::string_view tmpl,
                       std::span<const UsingArg> items) {
  return formatUsingInto(room, size, parsedTemplate(tmpl), items);
}

size_t formatUsingInto(char* room, size_t size, const UsingFormat& t,
                       std::span<const UsingArg> items) {
  using Piece = UsingFormat::Piece;
  if (!items.empty() && !t.hasField()) throw Failure("Illegal function call");
  // A piece of 16 bytes or fewer is written as 16 (blanks, or the template's text) and the rest
  // of it set over them; what lies past its end is written over by the next piece, and the
  // last 16 bytes of room are kept for that.
  if (size < kUsingSlack) return kNoRoom;
  const char* const text = t.padded();
  char* p = room;
  char* const end = room + size - kUsingSlack;
  size_t next = 0;  // index of the next item
  do {
    for (const Piece& piece : t.pieces()) {
      const size_t width = piece.width;
      if (piece.kind == Piece::Literal) {
        if (end - p < static_cast<ptrdiff_t>(width)) return kNoRoom;
        if (width <= 16) {
          copySixteen(p, text + piece.start);
        } else {
          std::memcpy(p, text + piece.start, width);
        }
        p += width;
        continue;
      }
      if (next >= items.size()) break;  // after the last item, stop at the next field
      const UsingArg& item = items[next++];
      if ((piece.kind == Piece::Text) != item.isText) throw Failure("Type mismatch");
      if (end - p < static_cast<ptrdiff_t>(width)) return kNoRoom;
      if (width <= 16) {
        copySixteen(p, kBlanks);
      } else {
        std::memset(p, ' ', width);
      }
      if (item.isText) {
        copyBytes(p, item.text.data(), std::min(item.text.size(), width));
        p += width;
        continue;
      }
      // a number as putNumberInRun writes it; one that rounds to 10^15 or more (written in
      // its exponent form) or is no number at all is left to appendUsing
      if (item.isWhole) {
        p = putWhole(p, item.whole, width);
        continue;
      }
      const double v = item.number;
      if (!(v > -1e15 && v < 1e15)) return kNoRoom;
      const double whole = roundHalfAway(v);
      if (!(std::fabs(whole) < 1e15)) return kNoRoom;
      p = putWhole(p, static_cast<int64_t>(whole), width);
    }
  } while (next < items.size());  // more items: the template starts again
  // a number too wide for its run may have run into the slack: the text must leave it whole
  return p > end ? kNoRoom : static_cast<size_t>(p - room);
}

void appendUsing(std::string& out, std::string_view tmpl, std::span<const UsingArg> items) {
  applyTemplate(out, parsedTemplate(tmpl), items);
}

void appendUsing(std::string& out, const UsingFormat& format, std::span<const UsingArg> items) {
  applyTemplate(out, format, items);
}

std::string formatUsing(std::string_view tmpl, std::span<const UsingItem> items) {
  std::vector<UsingArg> args;
  args.reserve(items.size());
  for (const UsingItem& item : items) {
    if (const double* v = std::get_if<double>(&item)) {
      args.emplace_back(*v);
    } else {
      args.emplace_back(std::get<std::string>(item));
    }
  }
  std::string out;
  applyTemplate(out, parsedTemplate(tmpl), args);
  return out;
}

}  // namespace console
