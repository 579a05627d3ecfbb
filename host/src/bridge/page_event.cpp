#include "bridge/page_event.hpp"

namespace tremora::bridge {

using nlohmann::json;

std::string page_event_script(std::string_view name, const json& detail) {
  // ASCII-only JSON is a valid JavaScript literal whatever the text holds
  // (U+2028, broken UTF-8 replaced), so nothing the page sent can end it.
  const auto literal = [](const json& value) { return value.dump(-1, ' ', true, json::error_handler_t::replace); };
  return "(function (host) { if (host && typeof host.emit === \"function\") host.emit(" + literal(std::string(name)) +
         ", " + literal(detail) + "); })(window.__TREMORA_HOST__);";
}

}  // namespace tremora::bridge
