#pragma once

#include <string_view>

namespace tremora::assets {

// Content type for a packaged path, chosen by its extension.
// Module scripts must be text/javascript: WebKit refuses any other type.
std::string_view content_type_for(std::string_view path) noexcept;

}  // namespace tremora::assets
