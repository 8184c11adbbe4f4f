// Prompted input over arbitrary key streams on the test console. The answer never holds a
// comma or a blank at either end unless it was quoted, is at most 255 characters and is taken
// from the line as typed (after Backspace and Esc); the screen shows the prompt followed by
// the typed line; the cursor stays on the screen; a stream without Return ends in
// Failure("Input past end"), a Ctrl+C before Return in the break, and nothing else is thrown.
//
// Input: one byte of settings (bit 0: "? " after the prompt, bit 1: stay on the line, bits
// 2-3: the prompt's length class, bits 4-7: the row it starts on), the prompt's bytes, then
// the keys: code 0 and the next byte make one extended key, every other byte is a key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/test_backend.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kMaxTyped = 255;

// The line as the editing keys leave it when Return comes, and whether one came: printable
// keys are added up to 255, Backspace takes the last back, Esc all of them; extended keys and
// other control keys do nothing. Ctrl+C stops the reading.
struct Typed {
  std::string line;
  bool returned = false;
  bool broken = false;
  bool erased = false;  // Backspace or Esc took back a character
};

Typed typedLine(const std::vector<std::string>& keys) {
  Typed t;
  for (const std::string& k : keys) {
    if (k.size() != 1) continue;
    const auto c = static_cast<unsigned char>(k[0]);
    if (c == 3) {
      t.broken = true;
      return t;
    }
    if (c == 13) {
      t.returned = true;
      return t;
    }
    if (c == 8) {
      t.erased = t.erased || !t.line.empty();
      if (!t.line.empty()) t.line.pop_back();
    } else if (c == 27) {
      t.erased = t.erased || !t.line.empty();
      t.line.clear();
    } else if (c >= 32 && t.line.size() < kMaxTyped) {
      t.line.push_back(static_cast<char>(c));
    }
  }
  return t;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void checkAnswer(const std::string& answer, const std::string& line) {
  FUZZ_CHECK(answer.size() <= kMaxTyped, "the answer is at most 255 characters");
  const std::string_view t = trimmed(line);
  if (!t.empty() && t.front() == '"') {
    // Quoted: what stands between the quote and the next one (or the end), as typed.
    const std::string_view inside = t.substr(1);
    FUZZ_CHECK(inside.substr(0, answer.size()) == answer, "a quoted answer is what was typed");
    FUZZ_CHECK(answer.find('"') == std::string::npos, "a quoted answer stops at its quote");
    FUZZ_CHECK(answer.size() == inside.size() || inside[answer.size()] == '"',
               "a quoted answer runs to its closing quote");
    return;
  }
  FUZZ_CHECK(answer.find(',') == std::string::npos, "no comma outside quotes");
  FUZZ_CHECK(answer.empty() || (answer.front() != ' ' && answer.back() != ' '),
             "no blanks at either end outside quotes");
  const std::string_view before = t.substr(0, t.find(','));
  FUZZ_CHECK(trimmed(before) == answer, "the answer is the line up to its first comma");
}

// The bytes the screen shows from row, column 1 onwards, count of them.
std::string screenText(const console::Screen& s, int row, size_t count) {
  std::string out;
  for (int r = row; r <= console::kRows && out.size() < count; ++r) {
    for (int c = 1; c <= console::kCols && out.size() < count; ++c) out += char(s.at(r, c).ch);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in{data, size};
  const uint8_t settings = in.byte();
  const bool questionMark = settings & 1;
  const bool stayOnLine = settings & 2;
  static const size_t kPromptLengths[4] = {0, 8, 40, 200};
  std::string prompt = in.text(kPromptLengths[(settings >> 2) & 3]);
  const int startRow = 1 + (settings >> 4) * 24 / 15;  // 1..25

  std::vector<std::string> keys;
  while (!in.empty()) {
    const uint8_t b = in.byte();
    if (b == 0) {
      keys.push_back(std::string(1, '\0') + static_cast<char>(in.byte()));
    } else {
      keys.push_back(std::string(1, static_cast<char>(b)));
    }
  }

  // A console of its own for every run (one kept across runs would keep memory from one run to
  // the next, and the fuzzer would look for a leak after each).
  console::TestConsole tc;
  console::Console& con = *tc.con;
  con.locate(startRow, 1);
  for (const std::string& k : keys) tc.keys->press(k);
  const Typed expected = typedLine(keys);
  std::string answer;
  try {
    answer = con.input(prompt, questionMark, stayOnLine);
    FUZZ_CHECK(expected.returned, "input returns only at Return");
  } catch (const console::Failure& f) {
    FUZZ_CHECK(std::string_view(f.what()) == "Input past end", "the only failure");
    FUZZ_CHECK(!expected.returned && !expected.broken, "input past end only without Return");
  } catch (const console::ProgramEnd& e) {
    FUZZ_CHECK(e.status == 130 && expected.broken, "the break only on Ctrl+C");
  } catch (...) {
    FUZZ_CHECK(false, "input throws nothing else");
  }

  const console::Screen& s = con.screen();
  FUZZ_CHECK(s.row >= 1 && s.row <= console::kRows && s.col >= 1 && s.col <= console::kCols + 1,
             "the cursor stays on the screen");
  if (!expected.returned) return 0;
  checkAnswer(answer, expected.line);

  // Where no scrolling came, the screen holds the prompt and the typed line from the start row
  // on, then blanks to the row's end; the cursor is where typing the line without editing
  // leaves it: after the line (past the end of a full row), or at the start of the next row.
  const std::string shown = prompt + (questionMark ? "? " : "") + expected.line;
  const size_t cells = (console::kRows - startRow + 1) * size_t{console::kCols};
  const size_t longest = prompt.size() + 2 + kMaxTyped;  // typing never scrolls below this
  const size_t n = shown.size();
  const int lastRow = startRow + static_cast<int>(n == 0 ? 0 : (n - 1) / console::kCols);
  if (longest >= cells || (!stayOnLine && lastRow == console::kRows)) return 0;
  const size_t rowsUsed = std::max<size_t>(1, (n + console::kCols - 1) / console::kCols);
  const std::string padded = shown + std::string(rowsUsed * console::kCols - n, ' ');
  FUZZ_CHECK(screenText(s, startRow, padded.size()) == padded,
             "the screen shows the prompt and the line as typed");
  const int lastCol = n == 0 ? 1 : static_cast<int>((n - 1) % console::kCols) + 2;
  if (stayOnLine) {
    FUZZ_CHECK(s.row == lastRow && s.col == lastCol, "the cursor stays after the answer");
  } else {
    FUZZ_CHECK(s.row == lastRow + 1 && s.col == 1, "the line ends after the answer");
  }
  return 0;
}
