#pragma once

#include <string>

#include "assets/table.hpp"
#include "bridge/dispatcher.hpp"
#include "platform/host.hpp"

namespace tremora::app {

// Operation names. The page spells them again (ui/bridge/host.ts, and
// bridge/page_host.js for the ones it calls); a unit test keeps the three equal.
namespace command {
inline constexpr const char* kAppendTestLog = "append_test_log";
inline constexpr const char* kStartupTestScenario = "startup_test_scenario";
inline constexpr const char* kWindowSetSize = "window_set_size";
inline constexpr const char* kWindowSetMinSize = "window_set_min_size";
inline constexpr const char* kNotificationPermissionQuery = "notification_permission_query";
inline constexpr const char* kNotificationRequestPermission = "notification_request_permission";
inline constexpr const char* kNotificationNotify = "notification_notify";
inline constexpr const char* kOpenUrl = "open_url";
inline constexpr const char* kSpeechSynthesize = "speech_synthesize";
inline constexpr const char* kStatusItemUpdate = "status_item_update";
}  // namespace command

// What the speech command needs: the host's own file table (with the voice)
// and where to write the voice out. Without a table there is no engine.
struct SpeechSetup {
  const assets::Table* host_files = nullptr;
  std::string voice_file;
};

// The application's allow-list: exactly these operations exist for the page.
void add_application_commands(bridge::Dispatcher& dispatcher, platform::Host& host, const SpeechSetup& speech = {});

}  // namespace tremora::app
