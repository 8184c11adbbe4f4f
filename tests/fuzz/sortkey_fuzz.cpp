// The sort key questions on a whole analyser run state over the test console, answered with
// arbitrary key streams. The questions asked are exactly those the answers lead to (field #1
// stop and field #2 only after a field #1 start, the field #2 stop only after a field #2
// start); the four values are the answers read as numbers, a stop below its start giving 39;
// the only failures are "Input past end" when the keys run out before a question's Return
// and "Overflow" from reading an answer as a number.
//
// Input: the keys (code 0 and the next byte make one extended key, every other byte is a key;
// Ctrl+C is left out), cut into the answers at each Return.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/run.h"
#include "console/format.h"
#include "console/test_backend.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using Keys = std::vector<std::string>;

const char* const kQuestions[4] = {
    "Field #1 starts in column ? ",
    "Field #1 stops  in column ? ",
    "Field #2 starts in column ? ",
    "Field #2 stops  in column ? ",
};
const char* const kFieldTwoLine = "Sort on field #2 or Return sort one field ";

// One answer line: its keys up to Return, whether the Return came, and what the prompted input
// makes of it (with the rows it takes on a screen of its own).
struct Line {
  Keys keys;
  bool complete = false;
  std::string answer;
  int rows = 0;
};

// The answer and the screen rows of one line typed at question q on a console of its own.
void answerOf(Line& line, int q) {
  console::TestConsole tc;
  for (const std::string& k : line.keys) tc.keys->press(k);
  tc.keys->press("\r");
  line.answer = tc.con->input(kQuestions[q]);
  line.rows = tc.con->screen().row - 1;
}

// The console and run state of the questions, new for every run (kept across runs, they would
// keep memory from one run to the next, and the fuzzer would look for a leak after each).
struct Run {
  console::TestConsole tc;
  catalog::RunState st{*tc.con};
  Run() { catalog::setRunConstants(st); }
};

// A number as selectSortKey reads it; nullopt on "Overflow".
std::optional<float> number(const std::string& text) {
  try {
    return console::numberFromText(text);
  } catch (const console::Failure& f) {
    FUZZ_CHECK(std::string_view(f.what()) == "Overflow", "reading a number fails by Overflow");
    return std::nullopt;
  }
}

bool startsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in{data, size};
  std::vector<Line> lines(1);
  while (!in.empty() && lines.size() <= 4) {
    const uint8_t b = in.byte();
    if (b == 3) continue;
    if (b == 13) {
      lines.back().complete = true;
      lines.emplace_back();
    } else if (b == 0) {
      lines.back().keys.push_back(std::string(1, '\0') + static_cast<char>(in.byte()));
    } else {
      lines.back().keys.push_back(std::string(1, static_cast<char>(b)));
    }
  }

  // The questions the answers lead to; the last one asked may find the keys run out.
  std::vector<int> asked{0};
  bool pastEnd = false;
  for (size_t i = 0;; ++i) {
    if (i >= lines.size() || !lines[i].complete) {
      pastEnd = true;
      break;
    }
    const int q = asked[i];
    answerOf(lines[i], q);
    if (q == 0 && !lines[i].answer.empty()) asked.insert(asked.end(), {1, 2});
    if (q == 2 && !lines[i].answer.empty()) asked.push_back(3);
    if (asked.size() == i + 1) break;
  }

  Run r;
  console::TestConsole& tc = r.tc;
  catalog::RunState& st = r.st;
  st.fields = catalog::SortFields{-1, -1, -1, -1};
  for (size_t i = 0; i < asked.size() && i < lines.size(); ++i) {
    for (const std::string& k : lines[i].keys) tc.keys->press(k);
    if (lines[i].complete) tc.keys->press("\r");
  }

  // The four values from the answers, "" for a question not asked.
  std::string answers[4];
  for (size_t i = 0; i < asked.size() && !pastEnd; ++i) answers[asked[i]] = lines[i].answer;
  std::optional<float> start1, start2, stop1, stop2;
  bool overflow = false;
  if (!pastEnd) {
    // Read in the order of the run: both starts, then both stops.
    overflow = !(start1 = number(answers[0])) || !(start2 = number(answers[2])) ||
               !(stop1 = number(answers[1])) || !(stop2 = number(answers[3]));
  }

  try {
    catalog::selectSortKey(st);
    FUZZ_CHECK(!pastEnd && !overflow, "the questions end only when the answers say so");
  } catch (const console::Failure& f) {
    const std::string_view what = f.what();
    if (what == "Input past end") {
      FUZZ_CHECK(pastEnd, "no question asked beyond those the answers lead to");
    } else {
      FUZZ_CHECK(what == "Overflow" && overflow && !pastEnd, "the only number failure");
    }
    return 0;
  } catch (...) {
    FUZZ_CHECK(false, "nothing else is thrown");
  }
  FUZZ_CHECK(!tc.keys->keysLeft(), "every question asked took its answer");

  const catalog::SortFields& f = st.fields;
  FUZZ_CHECK(f.start1 == *start1 && f.start2 == *start2, "the starts are the numbers typed");
  FUZZ_CHECK(f.stop1 == (*stop1 < *start1 ? 39 : *stop1), "field #1 stop: below start gives 39");
  FUZZ_CHECK(f.stop2 == (*stop2 < *start2 ? 39 : *stop2), "field #2 stop: below start gives 39");

  // Where nothing scrolled, the questions stand on the rows after the ruler, in order, with the
  // line about field #2 after the first stop. A line typed in full takes four rows (and may be
  // erased again), so nothing scrolls while every question starts on row 21 or above.
  constexpr int kLastSafeRow = console::kRows - 4;
  int row = 11;
  for (size_t i = 0; i < asked.size(); ++i) {
    if (row > kLastSafeRow) return 0;
    row += lines[i].rows + (asked[i] == 1);
  }
  row = 11;
  for (size_t i = 0; i < asked.size(); ++i) {
    FUZZ_CHECK(startsWith(tc.con->rowText(row), kQuestions[asked[i]]), "the question asked");
    row += lines[i].rows;
    if (asked[i] == 1) {
      FUZZ_CHECK(startsWith(tc.con->rowText(row), kFieldTwoLine), "the field #2 line");
      ++row;
    }
  }
  FUZZ_CHECK(tc.con->rowText(row) == std::string(console::kCols, ' '), "nothing after the last");
  return 0;
}
