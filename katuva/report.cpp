// Warnings gathered by kind and the progress line; see report.h.
#include "katuva/report.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>

#include "host/escape.h"
#include "host/io.h"
#include "katuva/names.h"

namespace katuva {

std::string warningKind(const std::string& source, const std::string& text) {
  std::string rest = text;
  if (!source.empty() && rest.rfind(source + ": ", 0) == 0) rest = rest.substr(source.size() + 2);
  if (rest.rfind(kLabelWarning, 0) == 0) return kLabelWarning;  // the labels differ each time
  std::string key;
  for (char c : rest) {
    const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (digit && !key.empty() && key.back() == '#') continue;
    key += digit ? '#' : c;
  }
  return key;
}

void Gathered::add(const std::string& source, const std::string& text) {
  const std::string key = warningKind(source, text);
  auto [it, fresh] = kinds_.try_emplace(key);
  if (fresh) order_.push_back(key);
  Kind& kind = it->second;
  if (kind.texts.size() <= kFewWarnings) kind.texts.push_back(text);
  if (kind.sources.size() < kNamesShown && !source.empty()) kind.sources.push_back(source);
  ++kind.count;
  ++count_;
}

std::vector<std::string> Gathered::lines(const std::string& prefix) const {
  std::vector<std::string> lines;
  for (const std::string& key : order_) {
    const Kind& kind = kinds_.at(key);
    if (kind.count <= kFewWarnings) {
      for (const std::string& text : kind.texts) lines.push_back(prefix + text);
      continue;
    }
    std::string names;
    for (const std::string& source : kind.sources) names += (names.empty() ? "" : ", ") + source;
    if (kind.count > kind.sources.size()) {
      names += " and " + std::to_string(kind.count - kind.sources.size()) + " more";
    }
    if (key == kLabelWarning) {
      lines.push_back(prefix + std::to_string(kind.count) +
                      " labels were used by earlier disks of the listing file and were numbered "
                      "(~2, ~3, ...): " +
                      names);
    } else {
      lines.push_back(prefix + std::to_string(kind.count) + " times: " + kind.texts.front() +
                      " (and so for " + names + ")");
    }
  }
  return lines;
}

Progress::Progress(std::size_t total)
    : terminal_(::isatty(STDERR_FILENO) == 1),
      total_(total),
      start_(std::chrono::steady_clock::now()),
      shownAt_(start_) {}

std::string Progress::line(std::size_t done, std::size_t total, const std::string& name,
                           std::size_t width) {
  std::string text = "katuva: " + std::to_string(done) + " of " + std::to_string(total) +
                     " sources, " + host::escapedForTerminal(name);
  if (width > 4 && text.size() > width - 1) {
    std::size_t cut = width - 4;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // UTF-8
    text = text.substr(0, cut) + "...";
  }
  return text;
}

void Progress::at(std::size_t done, const std::string& name) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < std::chrono::seconds(1)) return;
  if (shown_ && now - shownAt_ < std::chrono::milliseconds(100)) return;
  struct winsize size {};
  const std::size_t width =
      ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  host::writeAll(STDERR_FILENO, "\r\x1b[K" + line(done, total_, name, width));
  shown_ = true;
  shownAt_ = now;
}

void Progress::clear() {
  if (!shown_) return;
  host::writeAll(STDERR_FILENO, "\r\x1b[K");
  shown_ = false;
}

}  // namespace katuva
