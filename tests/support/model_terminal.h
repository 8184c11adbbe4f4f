// A small model of the terminal the renderer draws on: a window of cells, each holding the
// glyph written there and the SGR parameters in force when it was written, a cursor and the
// auto-wrap and cursor-visibility modes. It understands exactly the sequences the renderer
// sends and flags anything else, so a test can replay the renderer's bytes and compare what
// the window would show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace test_support {

class ModelTerminal {
 public:
  struct Cell {
    uint32_t glyph = ' ';  // the bytes of the character written there, packed
    int sgr = 0;           // the SGR parameters in force when it was written (see sgrText)
    bool operator==(const Cell&) const = default;
  };

  // The packed form of a glyph's bytes (at most four).
  static uint32_t packed(std::string_view bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i) {
      v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return v;
  }
  // The SGR parameters a cell's sgr number stands for ("0;37;40"); the numbers are shared by
  // every model terminal of the process, so cells of two terminals compare directly.
  static const std::string& sgrText(int id) { return table().texts[static_cast<size_t>(id)]; }

  // utf8: characters arrive as UTF-8; else one byte is one character.
  ModelTerminal(int rows, int cols, bool utf8 = true)
      : rows_(rows), cols_(cols), utf8_(utf8), cells_(rows * cols) {}

  // Feeds bytes; returns false (and keeps the reason) at a sequence the model does not know.
  bool feed(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char c = bytes[i];
      if (c == 0x1b) {
        const size_t used = escape(bytes.substr(i));
        if (used == 0) return false;
        i += used;
      } else if (c == '\r') {
        col_ = 1;
        ++i;
      } else if (c == '\n') {
        if (row_ < rows_) ++row_;
        ++i;
      } else if (c < 0x20 || c == 0x7f) {
        error_ = "control byte " + std::to_string(c);
        return false;
      } else {
        size_t len = !utf8_ || c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (i + len > bytes.size()) len = bytes.size() - i;
        put(packed(bytes.substr(i, len)));
        i += len;
      }
    }
    return true;
  }

  const Cell& at(int row, int col) const { return cells_[(row - 1) * cols_ + (col - 1)]; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool cursorVisible() const { return cursorVisible_; }
  const std::string& error() const { return error_; }

  // True when both windows show the same cells, cursor and cursor visibility.
  bool sameView(const ModelTerminal& o) const {
    return cells_ == o.cells_ && cursorVisible_ == o.cursorVisible_ &&
           (!cursorVisible_ || (row_ == o.row_ && col_ == o.col_));
  }

 private:
  struct Interned {
    std::unordered_map<std::string, int> ids{{"0", 0}};
    std::vector<std::string> texts{"0"};
  };
  static Interned& table() {
    static Interned t;
    return t;
  }
  static int intern(const std::string& text) {
    Interned& t = table();
    auto [it, added] = t.ids.emplace(text, static_cast<int>(t.texts.size()));
    if (added) t.texts.push_back(text);
    return it->second;
  }

  void put(uint32_t glyph) {
    if (pendingWrap_) {
      col_ = 1;
      if (row_ < rows_) ++row_;  // the model never scrolls: the renderer must not need it
      pendingWrap_ = false;
    }
    cells_[(row_ - 1) * cols_ + (col_ - 1)] = Cell{glyph, sgr_};
    if (col_ < cols_) {
      ++col_;
    } else if (wrap_) {
      pendingWrap_ = true;
    }
  }

  // One escape sequence at the start of s; its length, 0 when unknown.
  size_t escape(std::string_view s) {
    if (s.size() < 3 || s[1] != '[') {
      error_ = "not a CSI sequence";
      return 0;
    }
    size_t i = 2;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';' || s[i] == '?')) ++i;
    if (i == s.size()) {
      error_ = "unfinished sequence";
      return 0;
    }
    const std::string params(s.substr(2, i - 2));
    const char final = s[i];
    pendingWrap_ = false;
    if (final == 'H') {
      int r = 1, c = 1;
      const size_t semi = params.find(';');
      if (!params.empty()) r = std::stoi(params.substr(0, semi));
      if (semi != std::string::npos) c = std::stoi(params.substr(semi + 1));
      if (r < 1 || r > rows_ || c < 1 || c > cols_) {
        error_ = "cursor move outside the window";
        return 0;
      }
      row_ = r;
      col_ = c;
    } else if (final == 'J' && params == "2") {
      for (Cell& cell : cells_) cell = Cell{' ', sgr_};
    } else if (final == 'm') {
      sgr_ = intern(params.empty() ? "0" : params);
    } else if (final == 'l' && params == "?7") {
      wrap_ = false;
    } else if (final == 'h' && params == "?7") {
      wrap_ = true;
    } else if (final == 'l' && params == "?25") {
      cursorVisible_ = false;
    } else if (final == 'h' && params == "?25") {
      cursorVisible_ = true;
    } else {
      error_ = "unknown sequence ESC [" + params + final;
      return 0;
    }
    return i + 1;
  }

  int rows_, cols_;
  bool utf8_;
  std::vector<Cell> cells_;
  int row_ = 1, col_ = 1;
  bool wrap_ = true;
  bool pendingWrap_ = false;
  bool cursorVisible_ = true;
  int sgr_ = 0;
  std::string error_;
};

}  // namespace test_support
