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
  endpoints.usgs = "http://127.0.0.1:9000";
  const auto value = injected(tremora::app::endpoints_script(endpoints));
  EXPECT_EQ(value, (nlohmann::json{{"p2pquakeApi", "https://api.p2pquake.net"},
                                   {"p2pquakeWs", "wss://api.p2pquake.net/v2/ws"},
                                   {"usgs", "http://127.0.0.1:9000"},
                                   {"geocoder", "https://nominatim.openstreetmap.org"},
                                   {"tiles", "https://{s}.basemaps.cartocdn.com/dark_all/{z}/{x}/{y}{r}.png"}}));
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
