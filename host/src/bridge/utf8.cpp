#include "bridge/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tremora::bridge {
namespace {

// Every code point with the White_Space property (Unicode PropList.txt).
constexpr std::array<char32_t, 25> kWhiteSpace{
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

bool is_white_space(char32_t c) {
  return std::find(kWhiteSpace.begin(), kWhiteSpace.end(), c) != kWhiteSpace.end();
}

// Decodes one code point at `pos`; returns its length, or 0 if malformed.
std::size_t decode(std::string_view text, std::size_t pos, char32_t& out) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(pos);
  std::size_t length;
  char32_t min;
  if (lead < 0x80) {
    out = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, min = 0x80, out = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, min = 0x800, out = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, min = 0x10000, out = lead & 0x07;
  } else {
    return 0;
  }
  if (pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return 0;
    out = (out << 6) | (next & 0x3F);
  }
  if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view text) noexcept {
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c;
    const std::size_t length = decode(text, pos, c);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string trim_unicode_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last non-white-space character
  bool seen = false;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c;
    std::size_t length = decode(text, pos, c);
    if (length == 0) length = 1, c = 0xFFFD;  // callers validate first; never loop forever
    if (!is_white_space(c)) {
      if (!seen) begin = pos, seen = true;
      end = pos + length;
    }
    pos += length;
  }
  return seen ? std::string(text.substr(begin, end - begin)) : std::string();
}

}  // namespace tremora::bridge
