// The key decoder of the terminal backend.
//
// KeyDecoder turns the bytes a terminal sends into the keys a PC keyboard gives: one character
// for an ordinary key, two (code 0 and the PC scan code) for an extended key. It is fed bytes
// with the time they arrived and told when time passes, so the lone-Esc timeout is explicit and
// testable without a clock.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "console/cp437.h"

namespace console {

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------

// Character codes of the keys that type a control code.
namespace ascii {
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEsc = 27;
constexpr int kSpace = 32;
}  // namespace ascii

// PC scan codes of the extended keys (the second character after code 0). F1 to F10 run in
// four rows of ten from kF1, kShiftF1, kCtrlF1 and kAltF1 (F2 is kF1 + 1).
namespace scan {
constexpr int kFunctionKeys = 10;  // keys in each row of F1 to F10
constexpr int kCtrlAt = 3;         // Ctrl+@, the NUL a terminal sends
constexpr int kShiftTab = 15;
constexpr int kF1 = 59;
constexpr int kHome = 71;
constexpr int kUp = 72;
constexpr int kPgUp = 73;
constexpr int kLeft = 75;
constexpr int kRight = 77;
constexpr int kEnd = 79;
constexpr int kDown = 80;
constexpr int kPgDn = 81;
constexpr int kIns = 82;
constexpr int kDel = 83;
constexpr int kShiftF1 = 84;
constexpr int kCtrlF1 = 94;
constexpr int kAltF1 = 104;
constexpr int kCtrlLeft = 115;
constexpr int kCtrlRight = 116;
constexpr int kCtrlEnd = 117;
constexpr int kCtrlPgDn = 118;
constexpr int kCtrlHome = 119;
constexpr int kCtrlPgUp = 132;
constexpr int kF11 = 133;
constexpr int kF12 = 134;
constexpr int kShiftF11 = 135;
constexpr int kShiftF12 = 136;
constexpr int kCtrlF11 = 137;
constexpr int kCtrlF12 = 138;
constexpr int kAltF11 = 139;
constexpr int kAltF12 = 140;
constexpr int kCtrlUp = 141;
constexpr int kCtrlDown = 145;
constexpr int kCtrlIns = 146;
constexpr int kCtrlDel = 147;
constexpr int kAltHome = 151;
constexpr int kAltUp = 152;
constexpr int kAltPgUp = 153;
constexpr int kAltLeft = 155;
constexpr int kAltRight = 157;
constexpr int kAltEnd = 159;
constexpr int kAltDown = 160;
constexpr int kAltPgDn = 161;
constexpr int kAltIns = 162;
constexpr int kAltDel = 163;
}  // namespace scan

// The two-character key of an extended key with scan code code.
inline std::string extendedKey(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

// A readable name of key for the key-code dump: "F1", "Shift+F1", "Up", "Esc", "Enter",
// "'a'", "Ctrl+C", "code 130".
std::string keyName(const std::string& key);

// Bytes in, keys out. Feed it what the terminal sent; take the keys it decoded. A sequence that
// is not complete yet is held until more bytes come or the timeout runs out; an unknown
// sequence is dropped whole, never leaking its bytes as keys.
class KeyDecoder {
 public:
  // A lone Esc with nothing after it for this long is the Esc key (unless set otherwise).
  static constexpr long kEscTimeoutMs = 40;

  // Sets the lone-Esc timeout (ESCDELAY).
  void setEscTimeout(long ms) { escTimeoutMs_ = ms; }
  // Reads bytes 128-255 through map (the cp437 byte of each, -1 to drop it) instead of as
  // UTF-8: for a terminal whose character set is not UTF-8. nullptr: UTF-8.
  void setByteMap(const std::array<int, 256>* map) { byteMap_ = map; }

  // Decodes bytes that arrived at time nowMs (any clock counting milliseconds).
  void feed(std::string_view bytes, long nowMs);
  // Lets time pass: a held sequence whose last byte came kEscTimeoutMs or more before nowMs is
  // settled (a lone Esc becomes the Esc key, anything else is dropped).
  void expire(long nowMs);
  // Settles a held sequence at once (the input has ended).
  void finish();
  // Milliseconds from nowMs until expire() would settle the held sequence; -1 when none.
  long msUntilExpiry(long nowMs) const;
  // True while bytes are held waiting for the rest of a sequence.
  bool holding() const { return !held_.empty(); }
  // True while the passing of time can settle something (see expire).
  bool settling() const { return holding() || skipping_; }

  bool hasKey() const { return !keys_.empty(); }
  // The oldest decoded key; "" when there is none.
  std::string take();

 private:
  enum class Scan { Key, Incomplete, Drop };
  struct Result {
    Scan scan;
    size_t length = 0;  // bytes used (Key, Drop)
    std::string key;    // Key
  };
  static Result incomplete() { return {Scan::Incomplete, 0, ""}; }
  static Result drop(size_t length) { return {Scan::Drop, length, ""}; }
  static Result keyOf(size_t length, std::string key) { return {Scan::Key, length, key}; }
  void decodeHeld();
  Result scanOne(std::string_view s) const;
  Result scanEscape(std::string_view s) const;
  Result scanCsi(std::string_view s) const;
  Result scanSs3(std::string_view s) const;
  Result scanUtf8(std::string_view s) const;

  long escTimeoutMs_ = kEscTimeoutMs;              // lone-Esc timeout
  const std::array<int, 256>* byteMap_ = nullptr;  // bytes 128-255 of a non-UTF-8 terminal
  std::string held_;              // bytes not yet decoded (the start of a sequence)
  long lastByteMs_ = 0;           // arrival time of the last byte fed
  bool afterCr_ = false;          // the last byte decoded was CR (a LF after it is dropped)
  bool skipping_ = false;         // dropping the tail of a sequence too long to be a key
  std::deque<std::string> keys_;  // decoded keys, oldest first
};

}  // namespace console
