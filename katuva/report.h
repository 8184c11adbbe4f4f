// What a katuva run tells on standard error besides its failures: the warnings and notes of
// the disks, gathered so that many of one kind make one line, the line that keeps the person
// posted while a long run reads, and the summary at the end.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace katuva {

// Warnings (or notes) of a run, gathered by kind: the text after the SOURCE's name, its
// figures and labels set aside. A kind met more than kFewWarnings times is told in one line
// with its count and the first kNamesShown SOURCEs.
class Gathered {
 public:
  static constexpr std::size_t kFewWarnings = 3;
  static constexpr std::size_t kNamesShown = 5;

  // Notes one warning `text` about `source` ("" when it names none).
  void add(const std::string& source, const std::string& text);
  // The lines to show, in the order their kinds were first met (without "katuva: ").
  std::vector<std::string> lines(const std::string& prefix) const;
  // How many were added.
  std::size_t count() const { return count_; }

 private:
  struct Kind {
    std::vector<std::string> texts;    // the first kFewWarnings + 1 texts, whole
    std::vector<std::string> sources;  // the first kNamesShown SOURCEs
    std::size_t count = 0;
  };
  std::vector<std::string> order_;     // kinds, as first met
  std::map<std::string, Kind> kinds_;  // by key
  std::size_t count_ = 0;
};

// The key of a warning's kind: its text after "SOURCE: ", with every run of digits as "#" and a
// label warning's labels left out.
std::string warningKind(const std::string& source, const std::string& text);

// The progress line of a long run on a terminal: "katuva: 12 of 500 sources, NAME", shown once
// the run has passed a second, kept up to date at most ten times a second, and cleared at the
// end. Nothing is written when standard error is no terminal.
class Progress {
 public:
  explicit Progress(std::size_t total);
  ~Progress() { clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // The run is at SOURCE number `done` (0-based) named `name`.
  void at(std::size_t done, const std::string& name);
  // Takes the line away (before any other message), so that the next at() draws it again.
  void clear();

  // The line shown, cut to `width` columns (for the tests).
  static std::string line(std::size_t done, std::size_t total, const std::string& name,
                          std::size_t width);

 private:
  bool terminal_;                                  // standard error is a terminal
  std::size_t total_;                              // SOURCEs in all
  std::chrono::steady_clock::time_point start_;    // when the run began
  std::chrono::steady_clock::time_point shownAt_;  // when the line was last drawn
  bool shown_ = false;                             // the line is on the screen
};

}  // namespace katuva
