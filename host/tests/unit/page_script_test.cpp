#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/page_script.hpp"

namespace {

using tremora::app::Endpoints;

// The endpoints object exactly as the script hands it to the page.
nlohmann::json injected(const std::string& script) {
  const std::string head = "window.__TREMORA_ENDPOINTS__ = Object.freeze(";
  const std::string tail = ");\n";
  EXPECT_EQ(script.rfind(head, 0), 0u);
  EXPECT_EQ(script.substr(script.size() - tail.size()), tail);
  return nlohmann::json::parse(script.substr(head.size(), script.size() - head.size() - tail.size()));
}

TEST(EndpointsScript, CarriesEverySettingUnderItsPageName) {
  Endpoints endpoints;
  endpoints.p2pquake_api = "http://127.0.0.1:9001";
  endpoints.p2pquake_ws = "ws://127.0.0.1:9002/v2/ws";
  endpoints.usgs = "http://127.0.0.1:9003";
  endpoints.geocoder = "http://127.0.0.1:9004";
  endpoints.tiles = "http://127.0.0.1:9005/{z}/{x}/{y}{r}.png";
  const auto value = injected(tremora::app::endpoints_script(endpoints));
  EXPECT_EQ(value, (nlohmann::json{{"p2pquakeApi", endpoints.p2pquake_api},
                                   {"p2pquakeWs", endpoints.p2pquake_ws},
                                   {"usgs", endpoints.usgs},
                                   {"geocoder", endpoints.geocoder},
                                   {"tiles", endpoints.tiles}}));
}

TEST(EndpointsScript, HostileTextStaysInsideTheString) {
  Endpoints endpoints;
  endpoints.geocoder = "https://x.test/\");alert(1);//</script>\u2028'";
  const std::string script = tremora::app::endpoints_script(endpoints);
  for (const char* raw : {"</script>", "\u2028"}) {
    EXPECT_EQ(script.find(raw), std::string::npos) << raw;
  }
  EXPECT_EQ(injected(script)["geocoder"], endpoints.geocoder);
}

TEST(DocumentStartScript, CallsTheShimWithTheBackendsTransport) {
  const std::string script = tremora::app::document_start_script(Endpoints{}, "myTransport");
  EXPECT_NE(script.find("(function installTremoraHost(window, transport)"), std::string::npos);
  EXPECT_NE(script.find(")(window, myTransport);\n"), std::string::npos);
}

}  // namespace
