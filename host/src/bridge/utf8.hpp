#pragma once

#include <string>
#include <string_view>

namespace tremora::bridge {

// Well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text) noexcept;

// Removes leading and trailing characters with the Unicode White_Space
// property (U+0020, tabs, U+00A0, U+3000, ...). Expects valid UTF-8.
std::string trim_unicode_white_space(std::string_view text);

}  // namespace tremora::bridge
