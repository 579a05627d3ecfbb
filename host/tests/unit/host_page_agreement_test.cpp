// The host and the page name the same things in different languages: command
// names in C++, ui/bridge/host.ts and page_host.js, default endpoints in C++
// and ui/bridge/endpoints.ts, the events the host sends the page. These tests read the page's sources and fail,
// naming both sides, when the two drift apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>

#include "app/app.hpp"
#include "app/commands.hpp"
#include "app/page_script.hpp"
#include "bridge/page_event.hpp"
#include "platform/gtk/font_stand_ins.hpp"
#include "recording_host.hpp"

namespace {

using Names = std::set<std::string>;

std::string source(const std::string& relative) {
  std::ifstream in(std::string(TREMORA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << relative;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The `key: "value"` pairs of the first object literal after `marker`. Fails
// the test when there is none, so a renamed constant cannot make a comparison
// pass on two empty sides.
nlohmann::json object_literal(const std::string& file, const std::string& marker) {
  const std::string text = source(file);
  auto begin = text.find(marker);
  if (begin != std::string::npos) begin = text.find('{', begin);
  // The closing brace outside any string: tile templates contain "{z}".
  auto end = begin;
  for (bool quoted = false; end < text.size(); ++end) {
    if (quoted && text[end] == '\\') ++end;
    else if (text[end] == '"') quoted = !quoted;
    else if (!quoted && text[end] == '}') break;
  }
  if (begin == std::string::npos || end >= text.size()) {
    ADD_FAILURE() << file << " has no object literal after `" << marker << "`: update this test";
    return nlohmann::json::object();
  }
  const std::string body = text.substr(begin, end - begin);
  static const std::regex pair(R"re((\w+)\s*:\s*"([^"]*)")re");
  nlohmann::json out = nlohmann::json::object();
  for (std::sregex_iterator it(body.begin(), body.end(), pair), last; it != last; ++it) out[(*it)[1]] = (*it)[2];
  return out;
}

Names values_of(const nlohmann::json& object) {
  Names out;
  for (const auto& value : object) out.insert(value.get<std::string>());
  return out;
}

// Names of every `invoke("name"` call in the injected shim.
Names shim_invocations() {
  const std::string text = source("host/src/bridge/page_host.js");
  static const std::regex call(R"re(\binvoke\(\s*"([^"]+)")re");
  Names out;
  for (std::sregex_iterator it(text.begin(), text.end(), call), last; it != last; ++it) out.insert((*it)[1]);
  return out;
}

Names allow_list() {
  tremora::fakes::RecordingHost host;
  tremora::bridge::Dispatcher dispatcher;
  tremora::app::add_application_commands(dispatcher, host);
  const auto names = dispatcher.names();
  return {names.begin(), names.end()};
}

std::string minus(const Names& a, const Names& b) {
  std::string out;
  for (const auto& name : a) {
    if (b.count(name) == 0) out += (out.empty() ? "" : ", ") + name;
  }
  return out.empty() ? "(none)" : out;
}

TEST(HostAndPageAgree, OnCommandNames) {
  const Names host = allow_list();
  const Names page = values_of(object_literal("ui/bridge/host.ts", "export const HostCommand"));
  EXPECT_EQ(page, host) << "the host allows, ui/bridge/host.ts lacks: " << minus(host, page)
                        << "\nui/bridge/host.ts lists, the host refuses: " << minus(page, host);

  const Names shim = shim_invocations();
  EXPECT_FALSE(shim.empty()) << "found no invoke(\"...\") in page_host.js: update this test";
  EXPECT_TRUE(std::includes(host.begin(), host.end(), shim.begin(), shim.end()))
      << "page_host.js calls commands the host refuses: " << minus(shim, host);
}

TEST(HostAndPageAgree, OnDefaultEndpoints) {
  // What the host injects when no option is given, under the page's key names.
  const std::string script = tremora::app::endpoints_script(tremora::app::Endpoints{});
  const auto open = script.find('{');
  const auto host = nlohmann::json::parse(script.substr(open, script.rfind('}') - open + 1));
  const auto page = object_literal("ui/bridge/endpoints.ts", "export const DEFAULT_ENDPOINTS");
  EXPECT_EQ(page, host) << "ui/bridge/endpoints.ts DEFAULT_ENDPOINTS: " << page.dump(2)
                        << "\nhost defaults (app/options.hpp): " << host.dump(2);
}

TEST(HostAndPageAgree, OnTheNotificationActivatedEvent) {
  // page_host.js dispatches "tremora:" + the host's name; the page listens for the whole name.
  const std::string text = source("ui/bridge/notificationActivation.ts");
  static const std::regex constant(R"re(NOTIFICATION_ACTIVATED_EVENT\s*=\s*"([^"]*)")re");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(text, found, constant))
      << "ui/bridge/notificationActivation.ts has no NOTIFICATION_ACTIVATED_EVENT: update this test";
  EXPECT_EQ(found[1], std::string("tremora:") + tremora::bridge::kNotificationActivated);
  EXPECT_NE(source("host/src/bridge/page_host.js").find("\"tremora:\" + String(name)"), std::string::npos)
      << "page_host.js no longer names its events \"tremora:<name>\": update this test";
}

TEST(HostAndPageAgree, OnTheStatusItemEvents) {
  const std::string text = source("ui/bridge/statusItem.ts");
  for (const auto& [constant, name] : {std::pair{"STATUS_ITEM_ACTION_EVENT", tremora::bridge::kStatusItemAction},
                                       std::pair{"WINDOW_HIDDEN_EVENT", tremora::bridge::kWindowHidden}}) {
    const std::regex pattern(std::string(constant) + R"re(\s*=\s*"([^"]*)")re");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(text, found, pattern)) << "ui/bridge/statusItem.ts has no " << constant;
    EXPECT_EQ(found[1], std::string("tremora:") + name) << constant;
  }
}

}  // namespace

TEST(HostAndPageAgree, OnTheGroundBeforeTheFirstPaint) {
  // The settings' default style, whose ground the style sheet paints once the page has loaded.
  EXPECT_NE(source("ui/settings/settings.ts").find(R"(characterStyle: "sakura")"), std::string::npos)
      << "the default colour style is no longer sakura: update kDefaultGround and this test";
  const std::string css = source("ui/screens/styles.css");
  static const std::regex rule(R"re(html\[data-character-style="sakura"\] body \{\s*background: (#[0-9a-f]{6});)re");
  std::smatch ground;
  ASSERT_TRUE(std::regex_search(css, ground, rule)) << "ui/screens/styles.css has no sakura ground: update this test";
  EXPECT_EQ(ground[1].str(), tremora::app::kDefaultGround);
}

TEST(HostAndPageAgree, OnTheFontsTheWebProcessStandsInFor) {
  const std::string css = source("ui/screens/styles.css");
  static const std::regex rule(R"re(\.app-shell \{[^}]*font-family: ([^;]*);)re");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(css, found, rule)) << "ui/screens/styles.css has no .app-shell font-family";
  std::string expected;
  for (const auto& family : tremora::platform::page_font_families()) {
    expected += (family.find(' ') == std::string::npos ? family : "\"" + family + "\"") + ", ";
  }
  expected += std::string("\"") + tremora::platform::kFontStandIn + "\", sans-serif";
  EXPECT_EQ(found[1].str(), expected) << "update page_font_families() in platform/gtk/font_stand_ins.hpp";
}
