/*
 * Drives the application's commands the way the page does, as JSON requests through a real
 * dispatcher, with a recording host in place of the desktop. The fixture registers the commands on
 * the dispatcher and hands them the host. Each test then sends a request and checks two things:
 * the JSON reply, and the lines the host noted in its calls list. A refused request must leave
 * that list empty, so the checks on arguments have to come before any effect on the desktop.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/commands.hpp"
#include "recording_host.hpp"

namespace {

using nlohmann::json;

class ApplicationCommands : public ::testing::Test {
 protected:
  ApplicationCommands() { tremora::app::add_application_commands(dispatcher, host); }

  // Works for commands that answer before handle() returns. If the answer came later, reply would
  // still be empty here and json::parse would throw, which is why the test with held notifications
  // sends its requests itself.
  json call(const std::string& cmd, const json& args) {
    std::string reply;
    dispatcher.handle(json{{"id", 1}, {"cmd", cmd}, {"args", args}}.dump(),
                      [&reply](const std::string& text) { reply = text; });
    return json::parse(reply);
  }

  // Declared before the dispatcher so that it is destroyed after it: the registered commands work
  // on this host.
  tremora::fakes::RecordingHost host;
  tremora::bridge::Dispatcher dispatcher;
};

TEST_F(ApplicationCommands, WindowSizesReachTheWindow) {
  EXPECT_EQ(call("window_set_min_size", {{"width", 720}, {"height", 760}})["ok"], true);
  EXPECT_EQ(call("window_set_size", {{"width", 760}, {"height", 920}})["ok"], true);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"min 720x760", "size 760x920"}));
}

// The two commands answer in different types: the request gives the string "granted", the query a
// boolean.
TEST_F(ApplicationCommands, PermissionIsGrantedWithoutAsking) {
  EXPECT_EQ(call("notification_request_permission", json::object())["value"], "granted");
  EXPECT_EQ(call("notification_permission_query", json::object())["value"], true);
}

// Only a requireInteraction of true makes a notification critical; left out, false and null all
// give normal. A missing body is passed on as empty text, hence the two bars in "notify
// t||normal".
TEST_F(ApplicationCommands, NotifyCarriesTitleBodyAndUrgency) {
  EXPECT_EQ(call("notification_notify", {{"title", "震度4"}, {"body", "石川県能登地方"}})["ok"], true);
  EXPECT_EQ(call("notification_notify", {{"title", "t"}})["ok"], true);
  EXPECT_EQ(call("notification_notify", {{"title", "大津波警報"}, {"body", "b"}, {"requireInteraction", true}})["ok"],
            true);
  EXPECT_EQ(call("notification_notify", {{"title", "u"}, {"requireInteraction", false}})["ok"], true);
  EXPECT_EQ(call("notification_notify", {{"title", "v"}, {"requireInteraction", nullptr}})["ok"], true);
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"notify 震度4|石川県能登地方|normal", "notify t||normal",
                                      "notify 大津波警報|b|critical", "notify u||normal", "notify v||normal"}));
}

TEST_F(ApplicationCommands, NotifyAnswersWithTheDesktopsAnswer) {
  // Makes the host keep each notification's completion instead of answering it, so the test can
  // choose when and in what order the answers arrive.
  host.hold_notifications = true;
  std::vector<std::string> replies;
  const auto send = [&](int id, json args) {
    dispatcher.handle(json{{"id", id}, {"cmd", "notification_notify"}, {"args", std::move(args)}}.dump(),
                      [&replies](const std::string& text) { replies.push_back(text); });
  };
  // A string eventId reaches the host as a last field. The null one in the next request counts as
  // left out, so its recorded line has no such field.
  send(1, {{"title", "緊急地震速報"}, {"eventId", "quake-1"}});
  send(2, {{"title", "津波注意報"}, {"eventId", nullptr}});
  // No reply before the desktop has answered.
  ASSERT_EQ(host.held_notifications.size(), 2u);
  EXPECT_TRUE(replies.empty());

  // The second notification is answered first, and its reply must still carry id 2. A string
  // passed to the completion is the error text, while nullopt means success.
  host.held_notifications[1](std::string("org.freedesktop.Notifications is not available"));
  host.held_notifications[0](std::nullopt);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(json::parse(replies[0]),
            (json{{"id", 2}, {"ok", false}, {"error", "org.freedesktop.Notifications is not available"}}));
  EXPECT_EQ(json::parse(replies[1]), (json{{"id", 1}, {"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"notify 緊急地震速報||normal|quake-1", "notify 津波注意報||normal"}));
}

// The optional fields have defaults, visible in the recorded lines: without hideOnClose the item
// still shows "hide", and without muted it is not muted. The second update sets both the other way
// round, which gives "muted" and no "hide".
TEST_F(ApplicationCommands, StatusItemTakesWhatThePageDecided) {
  EXPECT_EQ(call("status_item_update", {{"title", "Tremora"}, {"body", "接続中"}, {"icon", "normal"}})["ok"], true);
  EXPECT_EQ(call("status_item_update", {{"title", "Tremora"},
                                        {"body", "再接続中\n津波警報 発表中"},
                                        {"icon", "alert"},
                                        {"muted", true},
                                        {"hideOnClose", false}})["ok"],
            true);
  EXPECT_EQ(call("status_item_update", {{"title", "T"}, {"icon", "offline"}})["ok"], true);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"status Tremora|接続中|normal|hide",
                                                  "status Tremora|再接続中\n津波警報 発表中|alert|muted",
                                                  "status T||offline|hide"}));
}

// One request that must be refused. The name becomes part of the test's name, so it has to be
// unique and may hold only letters, digits and underscores.
struct Refused {
  const char* name;
  const char* cmd;
  json args;
};

// The fixture is already a Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class RefusedCalls : public ApplicationCommands, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedCalls, RejectAndLeaveTheDesktopAlone) {
  const auto reply = call(GetParam().cmd, GetParam().args);
  EXPECT_EQ(reply["ok"], false);
  EXPECT_TRUE(reply["error"].is_string());
  EXPECT_TRUE(host.calls.empty());
}

// The rows cover missing fields, wrong JSON types and values out of bounds. Types are not
// converted: "760" is no width and "true" no boolean. Being a number is not enough either, as a
// width of 100000 is refused, and neither is an accepted scheme, as the https address with a
// newline shows. The last row names a command that was not registered, so the dispatcher itself
// turns it away.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCalls,
    ::testing::Values(
        Refused{"size_zero", "window_set_size", {{"width", 0}, {"height", 920}}},
        Refused{"size_negative", "window_set_min_size", {{"width", 720}, {"height", -1}}},
        Refused{"size_huge", "window_set_size", {{"width", 100000}, {"height", 920}}},
        Refused{"size_text", "window_set_size", {{"width", "760"}, {"height", 920}}},
        Refused{"size_missing", "window_set_size", {{"width", 760}}},
        Refused{"notify_no_title", "notification_notify", {{"body", "b"}}},
        Refused{"notify_body_number", "notification_notify", {{"title", "t"}, {"body", 1}}},
        Refused{"notify_urgency_text", "notification_notify", {{"title", "t"}, {"requireInteraction", "true"}}},
        Refused{"notify_event_number", "notification_notify", {{"title", "t"}, {"eventId", 7}}},
        Refused{"notify_event_huge", "notification_notify", {{"title", "t"}, {"eventId", std::string(257, 'x')}}},
        Refused{"open_javascript", "open_url", {{"url", "javascript:alert(1)"}}},
        Refused{"open_file", "open_url", {{"url", "file:///etc/passwd"}}},
        Refused{"open_app_origin", "open_url", {{"url", "tremora://app/index.html"}}},
        Refused{"open_no_scheme", "open_url", {{"url", "www.jma.go.jp"}}},
        Refused{"open_with_newline", "open_url", {{"url", "https://a.example/\n--x"}}},
        Refused{"open_missing", "open_url", json::object()},
        Refused{"status_no_title", "status_item_update", {{"body", "b"}, {"icon", "normal"}}},
        Refused{"status_empty_title", "status_item_update", {{"title", ""}, {"icon", "normal"}}},
        Refused{"status_unknown_icon", "status_item_update", {{"title", "t"}, {"icon", "/etc/passwd"}}},
        Refused{"status_body_huge",
                "status_item_update",
                {{"title", "t"}, {"icon", "normal"}, {"body", std::string(1025, 'x')}}},
        Refused{"status_muted_text", "status_item_update", {{"title", "t"}, {"icon", "normal"}, {"muted", "yes"}}},
        Refused{"unlisted", "fs_read_file", {{"path", "/etc/passwd"}}}),
    [](const auto& test) { return std::string(test.param.name); });

// The counterpart to the refused addresses: web, mail and telephone schemes are let through.
class OpenableUrls : public ApplicationCommands, public ::testing::WithParamInterface<const char*> {};

TEST_P(OpenableUrls, ReachTheSystemHandlerUnchanged) {
  EXPECT_EQ(call("open_url", {{"url", GetParam()}})["ok"], true);
  EXPECT_EQ(host.calls, (std::vector<std::string>{std::string("open ") + GetParam()}));
}

// The upper-case row shows that the scheme is matched without regard to case, and that the address
// is handed on as written, not lowered.
INSTANTIATE_TEST_SUITE_P(Table, OpenableUrls,
                         ::testing::Values("https://www.jma.go.jp/bosai/map.html", "http://www.bousai.go.jp/",
                                           "HTTPS://EXAMPLE.COM/", "mailto:info@example.com", "tel:+81-3-1234-5678"));

}  // namespace
