#include "bridge/utf8.hpp"

#include <glib.h>

#include <algorithm>
#include <array>

namespace tremora::bridge {
namespace {

// Every code point with the White_Space property (Unicode PropList.txt).
// g_unichar_isspace() is narrower: it misses U+000B and U+0085.
constexpr std::array<gunichar, 25> kWhiteSpace{
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

bool is_white_space(gunichar c) { return std::find(kWhiteSpace.begin(), kWhiteSpace.end(), c) != kWhiteSpace.end(); }

}  // namespace

std::string trim_unicode_white_space(std::string_view text) {
  // GLib's character stepping is only defined on valid text.
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) return std::string(text);
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && is_white_space(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!is_white_space(g_utf8_get_char(last))) break;
    end = last;
  }
  return std::string(begin, end);
}

}  // namespace tremora::bridge
