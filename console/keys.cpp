// The key decoder.
//
// Sequences understood (ESC = byte 27), all table-driven below:
//   ESC [ n ~ / ESC [ n ; m ~      xterm, VT220, tmux, rxvt keys by number (tildeKeys)
//   ESC [ n ^  ESC [ n $  ESC [ n @  rxvt Ctrl, Shift and Ctrl+Shift forms of the same numbers
//   ESC [ A..D H F P..S Z          cursor keys, Home, End, F1-F4, Shift+Tab (letterKeys),
//   ESC [ 1 ; m A ...              with an xterm modifier m = 1 + (1 Shift, 2 Alt, 4 Ctrl)
//   ESC [ [ A..E                   F1-F5 of the Linux console
//   ESC O A..D H F P..S            the SS3 forms (application mode), also with a modifier digit
//   ESC O M, ESC O j..y            the keypad in application mode: Enter, * + , - . / 0-9
// ESC [ 23 ~ and ESC [ 24 ~ are read as F11 and F12 as xterm sends them, although rxvt sends
// the same bytes for Shift+F1 and Shift+F2.
#include "console/keys.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "host/utf8.h"

namespace console {

// ---------------------------------------------------------------------------------------------
// Key tables
// ---------------------------------------------------------------------------------------------

namespace {

// The keys a sequence can name, before the modifiers are applied.
// clang-format off
enum class Base { F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
                  Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, ShiftTab, None };
// clang-format on

// Modifier bits of the xterm parameter (parameter - 1).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// ESC [ n ~ : the number n, the key and a modifier the number itself carries (rxvt's shifted
// function keys).
struct TildeKey {
  int number;
  Base base;
  int mods;
};
constexpr TildeKey kTildeKeys[] = {
    {1, Base::Home, 0},     {2, Base::Ins, 0},      {3, Base::Del, 0},      {4, Base::End, 0},
    {5, Base::PgUp, 0},     {6, Base::PgDn, 0},     {7, Base::Home, 0},     {8, Base::End, 0},
    {11, Base::F1, 0},      {12, Base::F2, 0},      {13, Base::F3, 0},      {14, Base::F4, 0},
    {15, Base::F5, 0},      {17, Base::F6, 0},      {18, Base::F7, 0},      {19, Base::F8, 0},
    {20, Base::F9, 0},      {21, Base::F10, 0},     {23, Base::F11, 0},     {24, Base::F12, 0},
    {25, Base::F3, kShift}, {26, Base::F4, kShift}, {28, Base::F5, kShift}, {29, Base::F6, kShift},
    {31, Base::F7, kShift}, {32, Base::F8, kShift}, {33, Base::F9, kShift}, {34, Base::F10, kShift},
};

// ESC [ x and ESC O x : the final letter and its key.
struct LetterKey {
  char letter;
  Base base;
};
constexpr LetterKey kLetterKeys[] = {
    {'A', Base::Up},   {'B', Base::Down}, {'C', Base::Right},    {'D', Base::Left},
    {'H', Base::Home}, {'F', Base::End},  {'P', Base::F1},       {'Q', Base::F2},
    {'R', Base::F3},   {'S', Base::F4},   {'Z', Base::ShiftTab},
};

// ESC O x of the keypad in application mode: the final letter and the character it types.
constexpr std::string_view kKeypadLetters = "MjklmnopqrstuvwxyX";
constexpr std::string_view kKeypadChars = "\r*+,-./0123456789=";

// Scan codes of the editing and cursor keys: plain (also with Shift), with Ctrl, with Alt.
struct NavCodes {
  Base base;
  int plain, ctrl, alt;
};
constexpr NavCodes kNavCodes[] = {
    {Base::Home, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {Base::Up, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {Base::PgUp, scan::kPgUp, scan::kCtrlPgUp, scan::kAltPgUp},
    {Base::Left, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {Base::Right, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {Base::End, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {Base::Down, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {Base::PgDn, scan::kPgDn, scan::kCtrlPgDn, scan::kAltPgDn},
    {Base::Ins, scan::kIns, scan::kCtrlIns, scan::kAltIns},
    {Base::Del, scan::kDel, scan::kCtrlDel, scan::kAltDel},
};

// The PC key of base with modifier bits mods: Alt wins over Ctrl, Ctrl over Shift, as the PC
// keyboard reports them.
std::string pcKey(Base base, int mods) {
  int b = static_cast<int>(base);
  if (base <= Base::F10) {
    int first = (mods & kAlt)     ? scan::kAltF1
                : (mods & kCtrl)  ? scan::kCtrlF1
                : (mods & kShift) ? scan::kShiftF1
                                  : scan::kF1;
    return extendedKey(first + b);
  }
  if (base <= Base::F12) {
    int first = (mods & kAlt)     ? scan::kAltF11
                : (mods & kCtrl)  ? scan::kCtrlF11
                : (mods & kShift) ? scan::kShiftF11
                                  : scan::kF11;
    return extendedKey(first + b - static_cast<int>(Base::F11));
  }
  if (base == Base::ShiftTab) return extendedKey(scan::kShiftTab);
  for (const NavCodes& n : kNavCodes) {
    if (n.base == base)
      return extendedKey((mods & kAlt) ? n.alt : (mods & kCtrl) ? n.ctrl : n.plain);
  }
  return "";
}

// The modifier bits of an xterm modifier parameter (1 or absent: none).
int modifierBits(int param) {
  return param >= 2 ? (param - 1) & 7 : 0;
}

Base letterBase(char letter) {
  for (const LetterKey& k : kLetterKeys) {
    if (k.letter == letter) return k.base;
  }
  return Base::None;
}

bool isFinal(uint8_t c) {
  return c >= 0x40 && c <= 0x7E;
}
bool isParam(uint8_t c) {
  return c >= 0x30 && c <= 0x3F;
}
bool isIntermediate(uint8_t c) {
  return c >= 0x20 && c <= 0x2F;
}

// The numbers of a CSI parameter string "1;5" (an empty number counts as 0).
std::array<int, 4> csiNumbers(std::string_view params) {
  std::array<int, 4> n{};
  size_t k = 0;
  for (char c : params) {
    if (c == ';') {
      if (++k == n.size()) break;
    } else if (c >= '0' && c <= '9' && n[k] < 10000) {
      n[k] = n[k] * 10 + (c - '0');
    }
  }
  return n;
}

// The key of a single byte below 128 that does not start a sequence.
std::string plainByteKey(uint8_t c) {
  switch (c) {
    case 0:
      return extendedKey(scan::kCtrlAt);  // as the PC reports it
    case 127:
    case 8:
      return "\x08";
    case 10:
    case 13:
      return "\r";
    default:
      return std::string(1, static_cast<char>(c));
  }
}

constexpr size_t kMaxSequence = 256;  // a longer escape sequence is dropped as garbage

}  // namespace

// ---------------------------------------------------------------------------------------------
// KeyDecoder
// ---------------------------------------------------------------------------------------------

void KeyDecoder::feed(std::string_view bytes, long nowMs) {
  if (bytes.empty()) return;
  expire(nowMs);  // a held Esc that timed out before these bytes came is the Esc key
  held_.append(bytes);
  lastByteMs_ = nowMs;
  decodeHeld();
}

void KeyDecoder::expire(long nowMs) {
  if (settling() && nowMs - lastByteMs_ >= escTimeoutMs_) finish();
}

void KeyDecoder::finish() {
  if (held_ == "\x1b") keys_.push_back("\x1b");
  held_.clear();
  skipping_ = false;
}

long KeyDecoder::msUntilExpiry(long nowMs) const {
  if (!holding()) return -1;
  return std::max(0L, lastByteMs_ + escTimeoutMs_ - nowMs);
}

std::string KeyDecoder::take() {
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

// Decodes every complete key at the front of the held bytes, keeping an incomplete tail (the
// bytes taken are cut off once, at the end).
void KeyDecoder::decodeHeld() {
  size_t pos = 0;  // the first byte not yet decoded
  while (pos < held_.size()) {
    const std::string_view rest = std::string_view(held_).substr(pos);
    if (skipping_) {
      // The rest of a sequence too long to be a key: its parameter and intermediate bytes and
      // its final byte are dropped too, whatever pieces they come in.
      uint8_t c = rest[0];
      if (c < 0x20 || c > 0x7E) {
        skipping_ = false;
        continue;
      }
      ++pos;
      if (c >= 0x40) skipping_ = false;
      continue;
    }
    Result r = scanOne(rest);
    if (r.scan == Scan::Incomplete) {
      if (rest.size() > kMaxSequence) {  // garbage, not a key
        pos = held_.size();
        skipping_ = true;
      }
      break;
    }
    bool cr = rest[0] == '\r';
    bool lfAfterCr = rest[0] == '\n' && afterCr_;
    if (r.scan == Scan::Key && !lfAfterCr) keys_.push_back(std::move(r.key));
    afterCr_ = cr;
    pos += r.length;
  }
  held_.erase(0, pos);
}

// The first key (or dropped sequence) of s, or Incomplete when s is the start of one.
KeyDecoder::Result KeyDecoder::scanOne(std::string_view s) const {
  uint8_t c = s[0];
  if (c == 0x1B) return scanEscape(s);
  if (c >= 0x80 && byteMap_ != nullptr) {
    const int code = (*byteMap_)[c];
    return code < 0 ? drop(1) : keyOf(1, std::string(1, static_cast<char>(code)));
  }
  if (c >= 0x80) return scanUtf8(s);
  return keyOf(1, plainByteKey(c));
}

// ESC: a CSI or SS3 sequence, ESC ESC (the first is the Esc key), or Alt with a key (dropped).
KeyDecoder::Result KeyDecoder::scanEscape(std::string_view s) const {
  if (s.size() < 2) return incomplete();
  uint8_t c = s[1];
  if (c == '[') return scanCsi(s);
  if (c == 'O') return scanSs3(s);
  if (c == ascii::kEsc) return keyOf(1, "\x1b");
  if (c >= 0x80) return drop(1);
  return drop(2);
}

// ESC [ ... : parameters, intermediates and a final byte, read through the key tables.
KeyDecoder::Result KeyDecoder::scanCsi(std::string_view s) const {
  if (s.size() < 3) return incomplete();
  if (s[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (s.size() < 4) return incomplete();
    uint8_t c = s[3];
    if (c >= 'A' && c <= 'E') return keyOf(4, pcKey(Base(int(Base::F1) + c - 'A'), 0));
    return drop(isFinal(c) ? 4u : 3u);
  }
  size_t i = 2;
  while (i < s.size() && isParam(s[i])) ++i;
  size_t paramEnd = i;
  bool rxvtShift = i < s.size() && s[i] == '$';  // rxvt's ESC [ n $ ends at the '$'
  while (!rxvtShift && i < s.size() && isIntermediate(s[i])) ++i;
  if (i == s.size()) return incomplete();
  uint8_t final = s[i];
  if (!isFinal(final) && !rxvtShift) return drop(i);  // broken off: drop what came so far
  std::string_view params = s.substr(2, paramEnd - 2);
  size_t length = i + 1;
  if ((paramEnd != i && !rxvtShift) || (!params.empty() && params[0] >= '<')) return drop(length);
  std::array<int, 4> n = csiNumbers(params);
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    int mods = modifierBits(n[1]);
    if (final == '^') mods |= kCtrl;
    if (final == '$') mods |= kShift;
    if (final == '@') mods |= kCtrl | kShift;
    for (const TildeKey& k : kTildeKeys) {
      if (k.number == n[0]) return keyOf(length, pcKey(k.base, mods | k.mods));
    }
    return drop(length);
  }
  Base base = letterBase(static_cast<char>(final));
  if (base == Base::None) return drop(length);
  return keyOf(length, pcKey(base, modifierBits(n[1])));
}

// ESC O [modifier digits] x : F1-F4, cursor keys, Home, End and the application keypad.
KeyDecoder::Result KeyDecoder::scanSs3(std::string_view s) const {
  size_t i = 2;
  int modifier = 0;
  while (i < s.size() && i < 8 && s[i] >= '0' && s[i] <= '9') {
    modifier = modifier * 10 + (s[i] - '0');
    ++i;
  }
  if (i == s.size()) return incomplete();
  uint8_t final = s[i];
  if (!isFinal(final)) return drop(i);
  size_t length = i + 1;
  size_t pad = kKeypadLetters.find(static_cast<char>(final));
  if (pad != std::string_view::npos && i == 2) {
    return keyOf(length, std::string(1, kKeypadChars[pad]));
  }
  Base base = letterBase(static_cast<char>(final));
  if (base == Base::None) return drop(length);
  return keyOf(length, pcKey(base, modifierBits(modifier)));
}

// A UTF-8 character: its cp437 byte when code page 437 has it, else dropped.
KeyDecoder::Result KeyDecoder::scanUtf8(std::string_view s) const {
  const host::Utf8Decoded d = host::decodeUtf8(s);
  if (d.found == host::Utf8Found::Incomplete) return incomplete();
  if (d.found == host::Utf8Found::Invalid) return drop(d.length);
  const int code = cp437FromUnicode(d.code);
  if (code < 0) return drop(d.length);
  return keyOf(d.length, std::string(1, static_cast<char>(code)));
}

// ---------------------------------------------------------------------------------------------
// Key names (for the key-code dump)
// ---------------------------------------------------------------------------------------------

namespace {

// The name of an extended key by its scan code.
std::string extendedName(int code) {
  static const char* const kF[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
  static const char* const kNav[] = {"Home", "Up",   "PgUp", "Left", "Right",
                                     "End",  "Down", "PgDn", "Ins",  "Del"};
  static const std::pair<int, const char*> kRows[] = {{scan::kF1, ""},
                                                      {scan::kShiftF1, "Shift+"},
                                                      {scan::kCtrlF1, "Ctrl+"},
                                                      {scan::kAltF1, "Alt+"}};
  for (const auto& [first, prefix] : kRows) {
    if (code >= first && code < first + scan::kFunctionKeys)
      return prefix + std::string(kF[code - first]);
  }
  if (code >= scan::kF11 && code <= scan::kAltF12) {
    static const char* const kHigh[] = {"F11",      "F12",      "Shift+F11", "Shift+F12",
                                        "Ctrl+F11", "Ctrl+F12", "Alt+F11",   "Alt+F12"};
    return kHigh[code - scan::kF11];
  }
  if (code == scan::kShiftTab) return "Shift+Tab";
  if (code == scan::kCtrlAt) return "Ctrl+@";
  int i = 0;
  for (const NavCodes& n : kNavCodes) {
    if (n.plain == code) return kNav[i];
    if (n.ctrl == code) return std::string("Ctrl+") + kNav[i];
    if (n.alt == code) return std::string("Alt+") + kNav[i];
    ++i;
  }
  return "scan " + std::to_string(code);
}

}  // namespace

std::string keyName(const std::string& key) {
  if (key.empty()) return "(none)";
  if (key.size() == 2 && key[0] == '\0') {
    return "extended 0 " + std::to_string(uint8_t(key[1])) + " " + extendedName(uint8_t(key[1]));
  }
  uint8_t c = key[0];
  switch (c) {
    case ascii::kEsc:
      return "Esc";
    case ascii::kEnter:
      return "Enter";
    case ascii::kBackspace:
      return "Backspace";
    case ascii::kTab:
      return "Tab";
    case ascii::kSpace:
      return "Space";
    default:
      break;
  }
  if (c >= 1 && c <= 26) return "Ctrl+" + std::string(1, char('A' + c - 1));
  if (c > 32 && c < 127) return "'" + std::string(1, char(c)) + "'";
  return "code " + std::to_string(c) + " " + std::string(cp437Glyph(c));
}

}  // namespace console
