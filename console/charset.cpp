// Code page 437 in the terminal's character set, through iconv.
#include "console/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cstring>

#include "console/cp437.h"
#include "console/keys.h"
#include "host/utf8.h"

namespace console {

namespace {

// The Unicode character of a UTF-8 text of one character, or 0.
char32_t decodeUtf8(const std::string& s) {
  if (s.empty()) return 0;
  const host::Utf8Decoded d = host::decodeUtf8(s);
  return d.found == host::Utf8Found::Character && d.length == s.size() ? d.code : 0;
}

bool isUtf8Name(const std::string& name) {
  return strcasecmp(name.c_str(), "UTF-8") == 0 || strcasecmp(name.c_str(), "UTF8") == 0;
}

}  // namespace

std::string convertWhole(iconv_t cd, const std::string& text) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string in = text;
  char out[16];
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = out;
  size_t outLeft = sizeof out;
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
    return "";
  }
  if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return "";
  return std::string(out, static_cast<size_t>(outPtr - out));
}

TerminalCharset charsetNamed(const std::string& name) {
  TerminalCharset cs;
  cs.typed.fill(-1);
  if (isUtf8Name(name)) return cs;
  iconv_t toLocale = iconv_open(name.c_str(), "UTF-8");
  iconv_t fromLocale = iconv_open("UTF-8", name.c_str());
  if (toLocale == reinterpret_cast<iconv_t>(-1) || fromLocale == reinterpret_cast<iconv_t>(-1)) {
    if (toLocale != reinterpret_cast<iconv_t>(-1)) iconv_close(toLocale);
    if (fromLocale != reinterpret_cast<iconv_t>(-1)) iconv_close(fromLocale);
    return cs;
  }
  cs.name = name;
  cs.utf8 = false;
  for (int i = 0; i < 256; ++i) {
    const std::string glyph(cp437Glyph(static_cast<uint8_t>(i)));
    std::string bytes =
        static_cast<unsigned char>(glyph[0]) < 0x80 ? glyph : convertWhole(toLocale, glyph);
    // a glyph the character set lacks, or one that would come out as a control byte
    bool printable = !bytes.empty();
    for (unsigned char c : bytes)
      printable = printable && c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F);
    cs.glyphs[i] = printable ? bytes : "?";
  }
  for (int b = 0x80; b < 0x100; ++b) {
    const char32_t cp = decodeUtf8(convertWhole(fromLocale, std::string(1, static_cast<char>(b))));
    cs.typed[b] = cp >= 0x80 ? cp437FromUnicode(cp) : -1;
  }
  iconv_close(toLocale);
  iconv_close(fromLocale);
  return cs;
}

TerminalCharset charsetOfLocale() {
  const char* codeset = nl_langinfo(CODESET);
  std::string name = codeset != nullptr ? codeset : "";
  // the C locale's "ANSI_X3.4-1968" is plain ASCII: the glyphs above 127 become "?"
  if (name.empty()) return charsetNamed("UTF-8");
  return charsetNamed(name);
}

}  // namespace console
