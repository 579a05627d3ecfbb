/*
 * Binds each operation name the page may call to a handler that reads its JSON arguments and calls
 * the host, the test helpers or the speech synthesizer. Handlers added with add() return their
 * result at once, with JSON null where there is nothing to report. Those added with add_async()
 * get a completion to answer later. The handlers keep a reference to the host, so it must outlive
 * the dispatcher.
 */
#include "app/commands.hpp"

#include <memory>

#include "bridge/command_error.hpp"
#include "bridge/test_commands.hpp"
#include "speech/synthesizer.hpp"

namespace tremora::app {

using bridge::integer_arg;
using bridge::optional_bool_arg;
using bridge::optional_string_arg;
using bridge::string_arg;
using nlohmann::json;

namespace {

// Matching is exact and case-sensitive: "Alert" is refused with a CommandError that quotes the
// text, and no default icon is chosen.
platform::StatusIcon status_icon_arg(const json& args) {
  const std::string icon = string_arg(args, "icon");
  if (icon == "normal") return platform::StatusIcon::normal;
  if (icon == "offline") return platform::StatusIcon::offline;
  if (icon == "alert") return platform::StatusIcon::alert;
  throw bridge::CommandError("unknown status icon \"" + icon + "\"");
}

}  // namespace

void add_application_commands(bridge::Dispatcher& dispatcher, platform::Host& host, const SpeechSetup& speech) {
  dispatcher.add(command::kAppendTestLog, [](const json& args) {
    bridge::append_test_log(string_arg(args, "line"));
    return json(nullptr);
  });
  // No scenario is a normal answer, sent as null, not an error.
  dispatcher.add(command::kStartupTestScenario, [](const json&) {
    const auto scenario = bridge::startup_test_scenario();
    return scenario ? json(*scenario) : json(nullptr);
  });
  dispatcher.add(command::kWindowSetSize, [&host](const json& args) {
    host.set_size(integer_arg(args, "width"), integer_arg(args, "height"));
    return json(nullptr);
  });
  dispatcher.add(command::kWindowSetMinSize, [&host](const json& args) {
    host.set_min_size(integer_arg(args, "width"), integer_arg(args, "height"));
    return json(nullptr);
  });
  // This host shows notifications without asking the user.
  dispatcher.add(command::kNotificationPermissionQuery, [](const json&) { return json(true); });
  // The two permission commands answer in different shapes: the query gives a boolean, the request
  // gives this string.
  dispatcher.add(command::kNotificationRequestPermission, [](const json&) { return json("granted"); });
  // Answers once the desktop has: the page's history says whether the popup
  // really went out, and why not.
  dispatcher.add_async(command::kNotificationNotify, [&host](const json& args, bridge::Dispatcher::Completion done) {
    // The page asks for requireInteraction on "critical"/"danger" alerts.
    const bool urgent = optional_bool_arg(args, "requireInteraction", false);
    // Title is read as a required argument; a missing body or eventId becomes an empty string.
    platform::NotificationRequest request{string_arg(args, "title"), optional_string_arg(args, "body", ""),
                                          urgent ? platform::Urgency::critical : platform::Urgency::normal,
                                          optional_string_arg(args, "eventId", "")};
    // The completion is captured by value because the callback may run after this handler has
    // returned. A failure text rejects the request with that text; no failure resolves it with
    // null.
    host.notify(request, [done](const std::optional<std::string>& failure) {
      if (failure) done.reject(*failure);
      else done.resolve(nullptr);
    });
  });
  dispatcher.add(command::kOpenUrl, [&host](const json& args) {
    host.open_url(string_arg(args, "url"));
    return json(nullptr);
  });
  // The page decides what the status item says and shows; the host only draws it.
  dispatcher.add(command::kStatusItemUpdate, [&host](const json& args) {
    // The five values are matched to the status item's fields by position. When the page leaves
    // the flags out, the item is not muted and closing hides the window.
    host.set_status_item({string_arg(args, "title"), optional_string_arg(args, "body", ""), status_icon_arg(args),
                          optional_bool_arg(args, "muted", false), optional_bool_arg(args, "hideOnClose", true)});
    return json(nullptr);
  });
  // One synthesizer serves every speech request. The handler's shared pointer keeps it alive after
  // this function returns, for as long as the dispatcher holds the handler.
  auto synthesizer = std::make_shared<speech::Synthesizer>(
      host, speech.host_files, speech::Synthesizer::Places{speech::kDictionary, speech.voice_file});
  dispatcher.add_async(command::kSpeechSynthesize,
                       [synthesizer](const json& args, bridge::Dispatcher::Completion done) {
                         // The completion is moved on, so from here the synthesizer is the one to
                         // answer.
                         synthesizer->synthesize(string_arg(args, "text"), std::move(done));
                       });
}

}  // namespace tremora::app
