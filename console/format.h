// Text and number services: number to text, number from text, whole-number rounding and
// formatted printing with "#" runs and "\  \" string fields. Pure functions, no device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace console {

// The whole number nearest to v, halves going away from zero (2.5 -> 3, -2.5 -> -3).
long wholeNumber(double v);

// The same as a double, for every double as the C library's round gives it (the sign of a
// zero kept, no number and the infinities as they are), without the mathematics library.
double roundHalfAway(double v);

// The numeric print item without its trailing blank: a leading blank for 0 or more, else "-",
// then the shortest decimal form with at most 7 significant digits (" 5", "-5", " .5", " 66",
// " 1E+07", " 1.234568E+07", " 1E-03").
std::string numberText(float v);

// The decimal digits (trailing zeros removed) and the decimal exponent of the leading digit of
// a finite, non-zero magnitude: mag = d.ddd * 10^exponent.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

// mag rounded to `count` significant digits, a half rounding up as the BASIC of the time
// printed; the half is judged on the `shown` digits after the first that printf gives.
DecimalDigits roundedDigits(long double mag, int count, int shown);

// The exponent form of digits: "1E+07", "1.234568E+07", "1.5D-03" (letter 'E' or 'D').
std::string exponentForm(const DecimalDigits& d, char letter);

// The fixed form of digits without a leading zero: "66", "123.4567", ".5", ".01".
std::string fixedForm(const DecimalDigits& d);

// The numeric print item: numberText(v) followed by one blank.
inline std::string numericItem(float v) {
  return numberText(v) + " ";
}

// The longest numeric print item (" -1.234568E+07" and its blank fit in it).
constexpr size_t kNumericItemRoom = 16;

// Writes numericItem(v) into the kNumericItemRoom bytes at room and returns its length: a
// whole number below 10^7 (the usual count) without a string made for it.
size_t numericItemInto(char* room, float v);

// The value of the leading part of text written as a number (leading blanks skipped, lower case
// as upper, sign, digits with one decimal point, E or D exponent, &H hex, &O or & octal, a type
// sign %, # or ! ending it), rounded to single precision; 0 when text does not begin with a
// number. Throws Failure("Overflow") for a value beyond single precision.
float numberFromText(std::string_view text);

// True when text, blanks around it aside, is one number and nothing after it (or is empty):
// the rule a numeric answer must meet. Throws Failure("Overflow") as numberFromText does for
// an &H, &O or & constant beyond 16 bits.
bool isNumberText(std::string_view text);

// The same reading in double precision, for exact byte counts; no single-precision rounding.
double numberFromTextExact(std::string_view text);

// One item of a formatted print: a number or a string. Numbers are held in double so that
// exact byte counts print exactly; a float converts without loss. A value that does not fit
// its "#" run prints "%" and the full number (whole numbers below 1E15 as all their digits,
// others as numberText does).
using UsingItem = std::variant<double, std::string>;

// Applies template tmpl to items as formatted printing does: "#" runs take numbers (rounded,
// right-aligned, "%" and the full number when it does not fit), "\" n blanks "\" takes strings
// (cut or padded to n + 2), every other character is literal; the template restarts from its
// beginning while items remain. Throws Failure("Illegal function call") for a template without
// a field, Failure("Type mismatch") for an item of the wrong kind.
std::string formatUsing(std::string_view tmpl, std::span<const UsingItem> items);

// Integers whose every value a 32-bit signed number holds.
template <class T>
constexpr bool fitsWhole = std::is_integral_v<T> &&
                           (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>));

// One item of a formatted print as the print channels take it: a number, or a text that is
// only looked at (it must outlive the print statement).
struct UsingArg {
  template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
  UsingArg(T v) : number(static_cast<double>(v)) {}
  // a count (a record, disk or entry number) is kept as it is besides, so that it is written
  // without a look at a fraction
  template <class T, std::enable_if_t<fitsWhole<T>, int> = 0>
  UsingArg(T v) : number(static_cast<double>(v)), whole(static_cast<int32_t>(v)), isWhole(true) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !fitsWhole<T>, int> = 0>
  UsingArg(T v) : number(static_cast<double>(v)) {}
  UsingArg(std::string_view s) : text(s), isText(true) {}
  UsingArg(const std::string& s) : text(s), isText(true) {}
  UsingArg(const char* s) : text(s), isText(true) {}

  double number = 0;      // the number (not a text)
  std::string_view text;  // the text
  int32_t whole = 0;      // the number, when isWhole
  bool isText = false;
  bool isWhole = false;  // a whole number of 32 bits, given as one
};

// A template taken apart: its literal runs and fields in the order formatted printing meets
// them, from the start of the template to its end. A print statement that always uses the
// same template keeps one (a static) instead of having the template found among those kept.
class UsingFormat {
 public:
  struct Piece {
    uint32_t start = 0;  // where it begins in the template
    uint32_t width = 0;
    enum Kind : uint8_t { Literal, Number, Text } kind = Literal;
  };
  UsingFormat() = default;
  explicit UsingFormat(std::string_view tmpl) { assign(tmpl); }
  void assign(std::string_view tmpl);
  std::string_view text() const { return {padded_.data(), padded_.size() - kPadding}; }
  // the template and kPadding NUL bytes: a literal is copied 16 bytes at a time
  const char* padded() const { return padded_.data(); }
  const std::vector<Piece>& pieces() const { return pieces_; }
  bool hasField() const { return hasField_; }

 private:
  static constexpr size_t kPadding = 16;
  std::string padded_ = std::string(kPadding, '\0');
  std::vector<Piece> pieces_;
  bool hasField_ = false;
};

// Appends to out what formatUsing gives for items, with the same failures (nothing appended
// then). Each template is taken apart once and kept for its next use.
void appendUsing(std::string& out, std::string_view tmpl, std::span<const UsingArg> items);
void appendUsing(std::string& out, const UsingFormat& format, std::span<const UsingArg> items);

// What formatUsingInto gives when the text does not fit its room, or holds a number it leaves
// to appendUsing (one of 10^15 or more, or not a number).
constexpr size_t kNoRoom = static_cast<size_t>(-1);
constexpr size_t kUsingSlack = 16;

// Writes what appendUsing appends into the size bytes at room and returns its length, with
// the same failures as far as it gets; kNoRoom when it cannot (room then holds nothing of use,
// and appendUsing, which the print is left to, tells a failure further on). Pieces are written
// 16 bytes at a time: the room holds the text and kUsingSlack bytes more.
size_t formatUsingInto(char* room, size_t size, std::string_view tmpl,
                       std::span<const UsingArg> items);
size_t formatUsingInto(char* room, size_t size, const UsingFormat& format,
                       std::span<const UsingArg> items);

}  // namespace console
