// The print items and separators of every channel.
#include "console/channel.h"

#include <cstring>
#include <span>
#include <string>

namespace console {

namespace {

constexpr int kZoneWidth = 14;      // columns of a print zone
constexpr size_t kUsingRoom = 512;  // bytes of a formatted print set on the stack

}  // namespace

Channel& Channel::print(std::string_view s) {
  emit(s);
  return *this;
}

Channel& Channel::print(float v) {
  char item[kNumericItemRoom];
  emit(std::string_view(item, numericItemInto(item, v)));
  return *this;
}

Channel& Channel::zone() {
  int col = column();
  int next = ((col - 1) / kZoneWidth + 1) * kZoneWidth + 1;
  if (width() > 0 && next > width()) {
    lineEnd();
  } else {
    emit(std::string(next - col, ' '));
  }
  return *this;
}

Channel& Channel::nl() {
  lineEnd();
  return *this;
}

Channel& Channel::formFeed() {
  emit("\f");
  lineEnd();
  return *this;
}

Channel& Channel::printUsing(std::string_view tmpl, std::initializer_list<UsingArg> items) {
  // a print statement's line is set in room on the stack; a longer one, or one with a number
  // too large for a whole number, in formatted_
  const std::span<const UsingArg> args(items.begin(), items.size());
  char room[kUsingRoom];
  if (const size_t n = formatUsingInto(room, sizeof room, tmpl, args); n != kNoRoom) {
    emit(std::string_view(room, n));
    return *this;
  }
  formatted_.clear();
  appendUsing(formatted_, tmpl, args);
  emit(formatted_);
  return *this;
}

Channel& Channel::printUsing(std::string_view tmpl, const std::vector<UsingItem>& items) {
  emit(formatUsing(tmpl, std::span<const UsingItem>(items.data(), items.size())));
  return *this;
}

void PrintLine::spill() {
  spill_.assign(room_, used_);
  spilled_ = true;
}

PrintLine& PrintLine::text(std::string_view s) {
  if (!spilled_ && s.size() > kRoom - used_) spill();
  if (spilled_) {
    spill_ += s;
  } else {
    std::memcpy(room_ + used_, s.data(), s.size());
    used_ += s.size();
  }
  return *this;
}

PrintLine& PrintLine::formatted(const UsingFormat& format, std::initializer_list<UsingArg> items) {
  const std::span<const UsingArg> args(items.begin(), items.size());
  if (!spilled_) {
    // the room's own slack lies past its end: the print may use it as its own
    const size_t n = formatUsingInto(room_ + used_, kRoom - used_ + kUsingSlack, format, args);
    if (n != kNoRoom) {
      used_ += n;
      return *this;
    }
    spill();
  }
  appendUsing(spill_, format, args);
  return *this;
}

void PrintLine::cut(size_t n) {
  if (spilled_) {
    spill_.resize(std::min(n, spill_.size()));
  } else {
    used_ = std::min(n, used_);
  }
}

}  // namespace console
