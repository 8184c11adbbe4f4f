// Formatted printing over an arbitrary template and arbitrary items (numbers and strings),
// checked against a plain model of the template rules: "#" runs take numbers rounded and
// right-aligned ("%" and the whole number when it does not fit), "\" n blanks "\" takes a
// string cut or padded to n + 2, all else is literal, and the template restarts while items
// remain. The only failures are "Illegal function call" (items but no field) and "Type
// mismatch" (an item of the wrong kind for its field), exactly when the model says so.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/format.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kMaxTemplate = 96;
constexpr size_t kMaxItems = 48;

// One piece of a template: a literal character or a field of width characters.
struct Piece {
  char literal = 0;
  size_t width = 0;  // 0: literal
  bool numeric = false;
};

// The template split left to right into literals and fields.
std::vector<Piece> piecesOf(std::string_view t) {
  std::vector<Piece> pieces;
  for (size_t i = 0; i < t.size();) {
    size_t run = t.find_first_not_of('#', i);
    run = (run == std::string_view::npos ? t.size() : run) - i;
    if (run > 0) {
      pieces.push_back({0, run, true});
      i += run;
      continue;
    }
    if (t[i] == '\\') {
      size_t j = t.find_first_not_of(' ', i + 1);
      if (j != std::string_view::npos && t[j] == '\\') {
        pieces.push_back({0, j - i + 1, false});
        i = j + 1;
        continue;
      }
    }
    pieces.push_back({t[i], 0, false});
    ++i;
  }
  return pieces;
}

// What the model expects a number in a run of width positions to print.
std::string modelNumber(double v, size_t width) {
  std::string digits;
  const double whole = std::round(v);
  if (std::fabs(whole) < 1e15) {
    digits = std::to_string(std::llround(whole));
  } else {
    digits = console::numberText(static_cast<float>(v));
    if (digits[0] == ' ') digits.erase(0, 1);
  }
  if (digits.size() > width) return "%" + digits;
  return std::string(width - digits.size(), ' ') + digits;
}

// The model's output, or the failure message it expects.
struct Outcome {
  std::string out;
  std::string failure;
};

Outcome model(std::string_view tmpl, const std::vector<console::UsingItem>& items) {
  const std::vector<Piece> pieces = piecesOf(tmpl);
  bool anyField = false;
  for (const Piece& p : pieces) anyField = anyField || p.width > 0;
  if (!items.empty() && !anyField) return {"", "Illegal function call"};
  Outcome o;
  size_t next = 0;
  do {
    for (const Piece& p : pieces) {
      if (p.width == 0) {
        o.out += p.literal;
        continue;
      }
      if (next == items.size()) return o;
      const console::UsingItem& item = items[next++];
      if (p.numeric != std::holds_alternative<double>(item)) return {"", "Type mismatch"};
      if (p.numeric) {
        o.out += modelNumber(std::get<double>(item), p.width);
      } else {
        const std::string& s = std::get<std::string>(item);
        o.out +=
            s.size() >= p.width ? s.substr(0, p.width) : s + std::string(p.width - s.size(), ' ');
      }
    }
  } while (next < items.size());
  return o;
}

// The items the bytes after the template describe: a kind byte, then the item's bytes. wholes
// notes which of them are counts (16-bit numbers), which the channels pass as integers.
std::vector<console::UsingItem> itemsOf(fuzz::Bytes& in, std::vector<bool>& wholes) {
  std::vector<console::UsingItem> items;
  while (!in.empty() && items.size() < kMaxItems) {
    wholes.resize(items.size() + 1, false);
    switch (in.byte() % 4) {
      case 0:
        items.emplace_back(in.rawDouble());
        break;
      case 1:
        items.emplace_back(static_cast<double>(static_cast<int16_t>(in.word())));
        wholes[items.size() - 1] = true;
        break;
      case 2:
        try {
          items.emplace_back(console::numberFromTextExact(in.text(in.byte() % 24)));
        } catch (const console::Failure&) {
        }
        break;
      default:
        items.emplace_back(in.text(in.byte() % 40));
        break;
    }
  }
  wholes.resize(items.size());
  return items;
}

// The items as the print channels pass them: texts looked at, counts as integers.
std::vector<console::UsingArg> argsOf(const std::vector<console::UsingItem>& items,
                                      const std::vector<bool>& wholes) {
  std::vector<console::UsingArg> args;
  for (size_t i = 0; i < items.size(); ++i) {
    if (const double* v = std::get_if<double>(&items[i])) {
      if (wholes[i]) {
        args.emplace_back(static_cast<int16_t>(*v));
      } else {
        args.emplace_back(*v);
      }
    } else {
      args.emplace_back(std::string_view(std::get<std::string>(items[i])));
    }
  }
  return args;
}

// True when every number of the items rounds to below 10^15 (none is written in its exponent
// form, which only formatUsing writes).
bool numbersAreWhole(const std::vector<console::UsingItem>& items) {
  for (const console::UsingItem& item : items) {
    const double* v = std::get_if<double>(&item);
    if (v != nullptr && !(std::fabs(std::round(*v)) < 1e15)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in{data, size};
  std::string tmpl;
  while (!in.empty() && tmpl.size() < kMaxTemplate) {
    const char c = static_cast<char>(in.byte());
    if (c == '\0') break;
    tmpl += c;
  }
  std::vector<bool> wholes;
  const std::vector<console::UsingItem> items = itemsOf(in, wholes);

  Outcome got;
  try {
    got.out = console::formatUsing(tmpl, items);
  } catch (const console::Failure& f) {
    got.failure = f.what();
  }
  const Outcome want = model(tmpl, items);
  FUZZ_CHECK(got.failure == want.failure, "the failure the template rules give");

  // The channels' way, into rooms of two sizes: the same text or failure, or no text when it
  // cannot be set there (the channels then go the other way, which tells a failure further
  // on); it can whenever there is no failure, the text and the slack fit and every number is a
  // whole one below 10^15.
  const std::vector<console::UsingArg> args = argsOf(items, wholes);
  for (size_t room : {size_t{512}, want.out.size() + console::kUsingSlack}) {
    std::vector<char> buffer(room);
    size_t n = 0;
    std::string failure;
    try {
      n = console::formatUsingInto(buffer.data(), buffer.size(), tmpl, args);
    } catch (const console::Failure& f) {
      failure = f.what();
    }
    if (failure.empty() && n == console::kNoRoom) {
      FUZZ_CHECK(!want.failure.empty() || want.out.size() + console::kUsingSlack > room ||
                     !numbersAreWhole(items),
                 "a text that fits its room is set there");
      continue;
    }
    FUZZ_CHECK(failure == want.failure, "the same failure in a room of its own");
    if (!failure.empty()) continue;
    FUZZ_CHECK(std::string(buffer.data(), n) == want.out, "the same text in a room of its own");
  }
  if (!got.failure.empty()) return 0;
  FUZZ_CHECK(got.out.size() <= (items.size() + 1) * (tmpl.size() + 24), "output length bounded");
  FUZZ_CHECK(got.out == want.out, "the text the template rules give");
  return 0;
}
