#pragma once

#include <string>
#include <string_view>

#include "assets/table.hpp"

namespace tremora::assets {

// Table key for a request path: percent-decoded, always starting with "/".
// A path that does not decode cleanly is used as it came.
std::string request_key(std::string_view request_path);

// First entry of P, P + ".html", P + "/index.html", "/index.html"; so "/" and
// unknown paths get the page. Null only if the table has no page at all.
const Entry* resolve(const Table& table, std::string_view request_path);

}  // namespace tremora::assets
