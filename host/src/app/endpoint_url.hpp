#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tremora::app {

// Why the page could not use `url` as a service endpoint with one of
// `schemes` (lower case), or nothing when it can. Checked the way the page's
// URL parser, fetch() and WebSocket read it: scheme, a host that parses, a
// port in range and not banned, no credentials, no fragment (WebSocket
// refuses one, and a fragment would swallow every path appended to a base).
std::optional<std::string> endpoint_url_problem(std::string_view url, const std::vector<std::string_view>& schemes);

}  // namespace tremora::app
