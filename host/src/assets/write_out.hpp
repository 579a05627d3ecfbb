#pragma once

#include <string>
#include <string_view>

#include "assets/table.hpp"

namespace tremora::assets {

// Writes the packaged entry `key` to `path`, for programs and services that
// need a file rather than bytes (the speech engine's voice, the icon). A file
// already holding the same bytes is left alone; anything else is replaced
// whole, never left half-written. Creates missing directories. Throws
// std::runtime_error naming the failure.
void write_out(const Table& table, std::string_view key, const std::string& path);

}  // namespace tremora::assets
