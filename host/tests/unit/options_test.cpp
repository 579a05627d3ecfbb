#include <gtest/gtest.h>

#include <regex>

#include "app/options.hpp"

namespace {

using namespace tremora::app;

Command parse(std::vector<std::string> args) { return parse_command_line(args); }

Endpoints endpoints_of(const Command& command) {
  const auto* run = std::get_if<RunRequest>(&command);
  EXPECT_NE(run, nullptr);
  return run ? run->endpoints : Endpoints{};
}

struct Setting {
  const char* option;
  const char* url;
  std::string Endpoints::*field;
};

const Setting kSettings[] = {
    {"--p2pquake-api", "http://127.0.0.1:8123", &Endpoints::p2pquake_api},
    {"--p2pquake-ws", "ws://127.0.0.1:8124/v2/ws", &Endpoints::p2pquake_ws},
    {"--usgs", "http://127.0.0.1:8125", &Endpoints::usgs},
    {"--geocoder", "https://geo.example/base?x=1", &Endpoints::geocoder},
    {"--tiles", "http://127.0.0.1:8126/dark_all/{z}/{x}/{y}{r}.png", &Endpoints::tiles},
};

TEST(Options, NoArgumentsRun) { EXPECT_TRUE(std::holds_alternative<RunRequest>(parse({}))); }

class EndpointSettings : public ::testing::TestWithParam<Setting> {};

TEST_P(EndpointSettings, SeparateAndJoinedValuesSetOnlyTheirOwnField) {
  const auto& [option, url, field] = GetParam();
  for (const auto& args :
       {std::vector<std::string>{option, url}, std::vector<std::string>{std::string(option) + "=" + url}}) {
    const Endpoints endpoints = endpoints_of(parse(args));
    for (const auto& other : kSettings) {
      EXPECT_EQ(endpoints.*other.field, other.field == field ? url : Endpoints{}.*other.field) << args[0];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EndpointSettings, ::testing::ValuesIn(kSettings));

TEST(Options, SeveralSettingsAndLastOneWins) {
  const Endpoints endpoints =
      endpoints_of(parse({"--usgs=http://a.test", "--p2pquake-ws", "wss://b.test/v2/ws", "--usgs", "http://c.test"}));
  EXPECT_EQ(endpoints.usgs, "http://c.test");
  EXPECT_EQ(endpoints.p2pquake_ws, "wss://b.test/v2/ws");
  EXPECT_EQ(endpoints.p2pquake_api, Endpoints{}.p2pquake_api);
}

struct Bad {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

class BadCommandLines : public ::testing::TestWithParam<Bad> {};

TEST_P(BadCommandLines, FailWithAMessage) {
  const auto command = parse(GetParam().args);
  const auto* error = std::get_if<UsageError>(&command);
  ASSERT_NE(error, nullptr);
  EXPECT_NE(error->message.find(GetParam().message), std::string::npos) << error->message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLines,
    ::testing::Values(Bad{"rest_as_socket", {"--p2pquake-api", "wss://api.p2pquake.net"}, "--p2pquake-api"},
                      Bad{"socket_as_rest", {"--p2pquake-ws=https://api.p2pquake.net/v2/ws"}, "ws:// or wss://"},
                      Bad{"file_scheme", {"--usgs", "file:///etc"}, "http:// or https://"},
                      Bad{"javascript", {"--tiles=javascript:alert(1)"}, "--tiles"},
                      Bad{"no_host", {"--geocoder", "https://"}, "--geocoder"},
                      Bad{"no_scheme", {"--usgs", "earthquake.usgs.gov"}, "--usgs"},
                      Bad{"space_inside", {"--usgs", "https://a b.test"}, "--usgs"},
                      Bad{"empty_joined", {"--usgs="}, "--usgs"},
                      Bad{"missing_value", {"--geocoder"}, "--geocoder needs a URL"},
                      Bad{"unknown_option", {"--fullscreen"}, "unknown option: --fullscreen"},
                      Bad{"unknown_joined", {"--colour=red"}, "unknown option: --colour"},
                      Bad{"stray_argument", {"index.html"}, "unexpected argument: index.html"},
                      // What the page's URL parser, fetch() or WebSocket would refuse later.
                      Bad{"socket_fragment", {"--p2pquake-ws", "ws://127.0.0.1:8124/v2/ws#frag"}, "fragment"},
                      Bad{"base_fragment", {"--p2pquake-api=http://a.test/#x"}, "fragment"},
                      Bad{"credentials", {"--usgs", "https://user:secret@a.test"}, "credentials"},
                      Bad{"port_too_big", {"--p2pquake-ws", "ws://a.test:65536/v2/ws"}, "above 65535"},
                      Bad{"port_not_number", {"--usgs", "http://a.test:80a/"}, "not a number"},
                      Bad{"banned_port", {"--geocoder", "http://127.0.0.1:6000"}, "refuses"},
                      Bad{"bad_ipv4", {"--usgs", "http://999.1.1.1/"}, "IPv4"},
                      Bad{"too_many_ipv4_parts", {"--usgs", "http://1.2.3.4.5/"}, "IPv4"},
                      Bad{"host_character", {"--usgs", "http://a<b.test/"}, "host"},
                      Bad{"empty_label", {"--usgs", "http://a..test/"}, "host label"},
                      Bad{"bad_ipv6", {"--usgs", "http://[::1/"}, "IPv6"},
                      Bad{"backslash", {"--usgs", "http://a.test\\b"}, "backslash"}),
    [](const auto& test) { return std::string(test.param.name); });

// Hosts and ports the page opens, including the defaults themselves.
TEST(Options, UsableUrlsAreKept) {
  const Endpoints defaults;
  const std::vector<std::pair<const char*, std::string>> cases{
      {"--p2pquake-ws", defaults.p2pquake_ws},
      {"--tiles", defaults.tiles},
      {"--p2pquake-api", defaults.p2pquake_api},
      {"--usgs", defaults.usgs},
      {"--geocoder", defaults.geocoder},
      {"--p2pquake-ws", "ws://[::1]:8124/v2/ws?x=1"},
      {"--usgs", "http://0x7f.1:8125"},
      {"--usgs", "http://localhost:/"},
      {"--geocoder", "https://\xe4\xbe\x8b\xe3\x81\x88.jp/search"},
      {"--p2pquake-api", "http://127.0.0.1:65535"},
  };
  for (const auto& [option, url] : cases) {
    const auto command = parse({option, url});
    const auto* error = std::get_if<UsageError>(&command);
    EXPECT_EQ(error, nullptr) << option << " " << url << ": " << (error ? error->message : "");
  }
}

TEST(Options, BackgroundAndQuit) {
  const auto background = parse({"--background", "--usgs", "http://a.test"});
  ASSERT_TRUE(std::holds_alternative<RunRequest>(background));
  EXPECT_TRUE(std::get<RunRequest>(background).background);
  EXPECT_EQ(std::get<RunRequest>(background).endpoints.usgs, "http://a.test");
  EXPECT_FALSE(std::get<RunRequest>(parse({})).background);
  EXPECT_TRUE(std::holds_alternative<QuitRequest>(parse({"--quit"})));
  EXPECT_TRUE(std::holds_alternative<QuitRequest>(parse({"--background", "--quit"})));
  // A bad option still says so rather than quitting anything.
  EXPECT_TRUE(std::holds_alternative<UsageError>(parse({"--quit", "--usgs=file:///etc"})));
  const std::string help = help_text();
  for (const char* option : {"--background", "--quit"}) EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(Options, VersionAndHelp) {
  EXPECT_TRUE(std::holds_alternative<VersionRequest>(parse({"--version"})));
  EXPECT_TRUE(std::holds_alternative<HelpRequest>(parse({"--help"})));
  EXPECT_TRUE(std::holds_alternative<HelpRequest>(parse({"--usgs=http://a.test", "-h"})));
  EXPECT_TRUE(std::regex_match(version_text(), std::regex(R"(Tremora \d+\.\d+\.\d+)"))) << version_text();
  const std::string help = help_text();
  for (const auto& setting : kSettings) {
    const std::string line = std::string(setting.option) + " URL";
    const std::string fallback = "(default " + Endpoints{}.*setting.field + ")";
    EXPECT_NE(help.find(line), std::string::npos) << line;
    EXPECT_NE(help.find(fallback, help.find(line)), std::string::npos) << setting.option << " " << fallback;
  }
  EXPECT_NE(help.find("--version"), std::string::npos);
  // Where the settings are and how to reset them.
  EXPECT_NE(help.find("$XDG_DATA_HOME/dev.vellum.tremora"), std::string::npos) << help;
  EXPECT_NE(help.find("~/.local/share/dev.vellum.tremora"), std::string::npos) << help;
  EXPECT_NE(help.find("delete that folder"), std::string::npos) << help;
}

}  // namespace
