/*
 * Builds the JavaScript that runs before the page's own code. The endpoints become a frozen global
 * object, and the page host script is then called as a function with the window and the transport
 * expression, which is inserted as code and not quoted.
 */
#include "app/page_script.hpp"

#include <nlohmann/json.hpp>

#include "bridge/page_host_js.hpp"

namespace tremora::app {

std::string endpoints_script(const Endpoints& endpoints) {
  const nlohmann::json value = {
      {"p2pquakeApi", endpoints.p2pquake_api},
      {"p2pquakeWs", endpoints.p2pquake_ws},
      {"usgs", endpoints.usgs},
      {"geocoder", endpoints.geocoder},
      {"tiles", endpoints.tiles},
  };
  // ASCII-only JSON (U+2028/2029 escaped too), and no "<" so no "</script>".
  std::string json = value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  std::string safe;
  for (char c : json) {
    if (c == '<') safe += "\\u003c";
    else if (c == '>') safe += "\\u003e";
    else if (c == '&') safe += "\\u0026";
    else safe += c;
  }
  return "window.__TREMORA_ENDPOINTS__ = Object.freeze(" + safe + ");\n";
}

std::string document_start_script(const Endpoints& endpoints, const std::string& transport_expression) {
  return endpoints_script(endpoints) + "(" + bridge::kPageHostScript + ")(window, " + transport_expression + ");\n";
}

}  // namespace tremora::app
