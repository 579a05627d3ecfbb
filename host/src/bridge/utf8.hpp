#pragma once

#include <string>
#include <string_view>

namespace tremora::bridge {

// Removes leading and trailing characters with the Unicode White_Space
// property (U+0020, tabs, U+00A0, U+3000, ...). Text that is not valid UTF-8
// comes back unchanged.
std::string trim_unicode_white_space(std::string_view text);

}  // namespace tremora::bridge
