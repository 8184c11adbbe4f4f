// Where one print statement goes: the screen, the printer or an open file; the print items and
// separators every channel shares.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/format.h"

namespace console {

// Where one print statement goes. Items: print(string), print(number); separators: none (just
// the next call), zone(), nl().
class Channel {
 public:
  virtual ~Channel() = default;
  Channel& print(std::string_view s);  // string item
  Channel& print(const char* s) { return print(std::string_view(s)); }
  Channel& print(const std::string& s) { return print(std::string_view(s)); }
  Channel& print(float v);  // numeric item: leading blank or minus, trailing blank
  Channel& print(double v) { return print(static_cast<float>(v)); }
  Channel& print(int v) { return print(static_cast<float>(v)); }
  Channel& print(long v) { return print(static_cast<float>(v)); }
  Channel& zone();      // to the next 14-column print zone
  Channel& nl();        // line end
  Channel& formFeed();  // a page break: a line holding only code 12
  // Formatted printing (see formatUsing), no line end.
  Channel& printUsing(std::string_view tmpl, std::initializer_list<UsingArg> items);
  Channel& printUsing(std::string_view tmpl, const std::vector<UsingItem>& items);
  // 1-based column where the next character goes.
  virtual int column() const = 0;

 protected:
  virtual void emit(std::string_view bytes) = 0;  // characters, no line end
  virtual void lineEnd() = 0;
  virtual int width() const { return 0; }  // 0: no line width

 private:
  std::string formatted_;  // the text of the last formatted print, its room kept
};

// The print items of one statement set side by side, so that they reach a channel as one
// piece (the channel then does its work once): the same bytes, in the same order, as printing
// them one by one. The text is kept in room of its own while it fits, else in a string.
class PrintLine {
 public:
  PrintLine() = default;
  PrintLine(const PrintLine&) = delete;
  PrintLine& operator=(const PrintLine&) = delete;

  PrintLine& text(std::string_view s);
  // a formatted print, with formatUsing's failures (nothing of it set then)
  PrintLine& formatted(const UsingFormat& format, std::initializer_list<UsingArg> items);
  std::string_view view() const {
    return spilled_ ? std::string_view(spill_) : std::string_view(room_, used_);
  }
  size_t size() const { return view().size(); }
  // keeps the first n bytes (a beginning two lines share)
  void cut(size_t n);

 private:
  void spill();

  static constexpr size_t kRoom = 512;
  char room_[kRoom + kUsingSlack];
  size_t used_ = 0;
  bool spilled_ = false;
  std::string spill_;
};

}  // namespace console
